/*
 * Builds signed application folders, zip archives and tree hashes for the update tests. The
 * constructor makes two Ed25519 key pairs, keeps both private keys and writes the trusted pair as
 * PEM files. WriteTree lays out a small application folder, Sign signs it with either key through
 * UpdateSigner, and MakeSigned does both. ZipAs walks a folder into sorted entries that ZipOf
 * writes with libarchive, patching the central directory so FIFO and device entries carry their
 * types, and TreeHash digests a folder's paths, modes, link targets and file contents.
 */
#include "UpdateBundles.h"

#include "UpdateSigner.h"
#include "platform/Ed25519.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <archive.h>
#include <archive_entry.h>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void WriteFile(const QString &path, const QByteArray &bytes, QFile::Permissions permissions)
{
    // A folder that cannot be made shows as the open failing; that ASSERT returns from this helper
    // only, not from the calling test.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    file.write(bytes);
    file.close();
    // setPermissions replaces every bit: Plain gives 0644 and Executable 0755.
    file.setPermissions(permissions);
}

constexpr QFile::Permissions Plain = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
constexpr QFile::Permissions Executable = Plain | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}

UpdateBundles::UpdateBundles()
{
    const auto trusted = Ed25519::Generate();
    const auto other = Ed25519::Generate();
    EXPECT_TRUE(trusted && other && m_keys.isValid());
    m_trustedPrivate = trusted->privatePem;
    // The second private key is used only when Sign is asked for otherKey.
    m_otherPrivate = other->privatePem;
    WriteFile(TrustedPublicPemPath(), trusted->publicPem, Plain);
    WriteFile(TrustedPrivatePemPath(), trusted->privatePem, QFile::ReadOwner | QFile::WriteOwner);
}

UpdateVerifier::Signer UpdateBundles::Trusted() const
{
    // The signer's public key is derived from the trusted private key; when that fails it is an
    // empty array.
    return { QString::fromLatin1(KeyId), Ed25519::RawPublicKeyFromPem(m_trustedPrivate).value_or(QByteArray()) };
}

QByteArray UpdateBundles::TrustedKeyVariable() const
{
    // The key id, a colon, then the path of the trusted public PEM file.
    return QByteArray(KeyId) + ':' + QFile::encodeName(TrustedPublicPemPath());
}

void UpdateBundles::WriteTree(const QString &app, const QByteArray &script)
{
    WriteFile(app + QStringLiteral("/bin/tavrenk"), script, Executable);
    WriteFile(app + QStringLiteral("/self-update"), QByteArrayLiteral("com.morsquel.Tavrenk\n"), Plain);
    WriteFile(app + QStringLiteral("/lib/libfoo.so.1"), QByteArrayLiteral("not really a library\n"), Plain);
    WriteFile(app + QStringLiteral("/resources/readme.txt"), QByteArrayLiteral("resources\n"), Plain);
    // A relative link, stored as given, beside the library it names, so the tree has a symlink for
    // zips and hashes to carry.
    QFile::link(QStringLiteral("libfoo.so.1"), app + QStringLiteral("/lib/libfoo.so"));
    for (const QString &folder :
         { app, app + QStringLiteral("/bin"), app + QStringLiteral("/lib"), app + QStringLiteral("/resources") })
        QFile::setPermissions(folder, Executable | QFile::WriteOwner);
}

void UpdateBundles::Sign(const QString &app, const QByteArray &keyId, bool otherKey) const
{
    const auto failure = UpdateSigner::Sign(app, otherKey ? m_otherPrivate : m_trustedPrivate, keyId);
    // gtest builds the message only when the assertion fails, so the optional is read only when it
    // holds a failure.
    ASSERT_FALSE(failure.has_value()) << failure->toStdString();
}

QString UpdateBundles::MakeSigned(const QString &root, const QByteArray &script) const
{
    const QString app = root + QStringLiteral("/Tavrenk.app");
    WriteTree(app, script);
    Sign(app);
    return app;
}

QByteArray UpdateBundles::Zip(const QString &folder)
{
    // The top entry is named after the folder itself: a folder at /tmp/x/Tavrenk.app zips as
    // Tavrenk.app/....
    return ZipAs(folder, QFile::encodeName(QFileInfo(folder).fileName()));
}

QByteArray UpdateBundles::ZipAs(const QString &folder, const QByteArray &topName)
{
    QList<Entry> entries;
    const QString root = QFileInfo(folder).absoluteFilePath();
    entries.append(Entry::Folder(topName));
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    QStringList paths;
    while (it.hasNext())
        paths.append(it.next());
    // Sorting fixes the entry order whatever the file system lists, and a folder sorts before the
    // paths beneath it because they extend its path.
    paths.sort();
    for (const QString &path : paths) {
        struct stat info
        {
        };
        ::lstat(QFile::encodeName(path).constData(), &info);
        Entry entry;
        // The path below root, put under topName: root/bin/tavrenk becomes
        // Tavrenk.app/bin/tavrenk.
        entry.name = topName + '/' + QFile::encodeName(path.mid(root.size() + 1));
        // Keeps the permission, setuid, setgid and sticky bits and drops the file type.
        entry.mode = static_cast<int>(info.st_mode & 07777);
        if (S_ISLNK(info.st_mode)) {
            entry.type = Entry::Type::Symlink;
            char buffer[4096];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
            // readlink does not add a terminator, so its returned length sizes the target; an
            // error gives an empty target.
            entry.target = QByteArray(buffer, length > 0 ? length : 0);
        } else if (S_ISDIR(info.st_mode)) {
            entry.type = Entry::Type::Directory;
        } else {
            // Anything that is not a link or folder is stored with its bytes read whole.
            entry.data = ReadAll(path);
        }
        entries.append(entry);
    }
    return ZipOf(entries);
}

QByteArray UpdateBundles::ZipOf(const QList<Entry> &entries)
{
    // libarchive writes to a file in a temporary directory; it is read back below and removed when
    // dir goes.
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.path() + QStringLiteral("/out.zip"));
    archive *writer = archive_write_new();
    archive_write_set_format_zip(writer);
    EXPECT_EQ(archive_write_open_filename(writer, path.constData()), ARCHIVE_OK);
    for (const Entry &item : entries) {
        archive_entry *entry = archive_entry_new();
        archive_entry_set_pathname(entry, item.name.constData());
        // A fixed modification time, so the archive does not depend on when the files were made.
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (item.type) {
        case Entry::Type::File:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, item.data.size());
            break;
        case Entry::Type::Directory: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case Entry::Type::Symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, item.target.constData());
            break;
        // FIFOs and devices are written as empty regular files; their real type is put into the
        // bytes after the archive is closed.
        case Entry::Type::Fifo:
        case Entry::Type::Device:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, 0);
            break;
        }
        archive_entry_set_perm(entry, static_cast<mode_t>(item.mode));
        EXPECT_EQ(archive_write_header(writer, entry), ARCHIVE_OK) << item.name.constData();
        // Only a file with bytes gets a data write; an empty file is its header alone.
        if (item.type == Entry::Type::File && !item.data.isEmpty())
            archive_write_data(writer, item.data.constData(), static_cast<size_t>(item.data.size()));
        archive_entry_free(entry);
    }
    // Closing writes the central directory, which the loop below edits in the bytes read back.
    archive_write_close(writer);
    archive_write_free(writer);
    QByteArray zip = ReadAll(QFile::decodeName(path));
    // Central directory headers: signature, then the Unix mode in the high half of the external attributes.
    for (const Entry &item : entries) {
        if (item.type != Entry::Type::Fifo && item.type != Entry::Type::Device)
            continue;
        const mode_t mode = (item.type == Entry::Type::Fifo ? S_IFIFO : S_IFCHR) | 0644;
        // Each central directory header starts with this signature. The name begins 46 bytes in,
        // its length is the little-endian 16-bit value at 28, and bytes 40 and 41 are the high
        // half of the external attributes, where the Unix mode sits: a FIFO gets S_IFIFO | 0644
        // there.
        for (qsizetype at = zip.indexOf("PK\x01\x02"); at >= 0; at = zip.indexOf("PK\x01\x02", at + 4)) {
            const auto u16 = [&](qsizetype offset) {
                return static_cast<quint8>(zip[at + offset]) | static_cast<quint8>(zip[at + offset + 1]) << 8;
            };
            if (zip.mid(at + 46, u16(28)) != item.name)
                continue;
            zip[at + 40] = static_cast<char>(mode & 0xff);
            zip[at + 41] = static_cast<char>((mode >> 8) & 0xff);
        }
    }
    return zip;
}

QByteArray UpdateBundles::TreeHash(const QString &folder)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    const QString root = QFileInfo(folder).absoluteFilePath();
    QDirIterator it(root, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    // root goes in as well, as an empty relative path, so the top folder's own mode counts.
    QStringList paths { root };
    while (it.hasNext())
        paths.append(it.next());
    paths.sort();
    for (const QString &path : paths) {
        struct stat info
        {
        };
        // A path that cannot be lstat'ed, such as one removed after the listing, is left out.
        if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
            continue;
        // Per entry: relative path, mode, then the link target or file bytes, then a newline;
        // folders and other types add only path and mode.
        hash.addData(QFile::encodeName(path.mid(root.size())));
        hash.addData(QByteArray::number(static_cast<uint>(info.st_mode)));
        if (S_ISLNK(info.st_mode)) {
            char buffer[4096];
            const ssize_t length = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
            hash.addData(QByteArray(buffer, length > 0 ? length : 0));
        } else if (S_ISREG(info.st_mode)) {
            hash.addData(ReadAll(path));
        }
        hash.addData("\n");
    }
    // Hex SHA-256 over root-relative paths, so equal trees give equal strings wherever they sit.
    return hash.result().toHex();
}
