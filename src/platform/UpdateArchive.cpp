/*
 * Unpacks, searches and packs zip archives that hold an application folder, through libarchive.
 * Extract makes two passes over the file. CheckAll reads every header and refuses the whole
 * archive on the first bad entry or on passing a limit. A fresh reader then writes each entry
 * below the absolute destination, with its modes and owner replaced. FindApplicationFolder walks
 * an extracted tree without following symlinks, and Pack writes a folder into a new zip through
 * the recursive AddTree.
 */
#include "platform/UpdateArchive.h"

#include "platform/UpdateManifest.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <archive.h>
#include <archive_entry.h>

#include <algorithm>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace UpdateArchive {

namespace {

// Deleters for std::unique_ptr, so that readers, writers, entries made here and directory streams
// are freed on every early return.
struct ReadCloser
{
    void operator()(archive *a) const { archive_read_free(a); }
};
struct WriteCloser
{
    void operator()(archive *a) const { archive_write_free(a); }
};
struct EntryFree
{
    void operator()(archive_entry *e) const { archive_entry_free(e); }
};
struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};
using Reader = std::unique_ptr<archive, ReadCloser>;
using Writer = std::unique_ptr<archive, WriteCloser>;
using Entry = std::unique_ptr<archive_entry, EntryFree>;

// 64 KiB: the read block size given to libarchive, and the size of the buffer AddTree copies file
// data through.
constexpr size_t BlockSize = 64 * 1024;

// A reader that accepts zip files only, or null when the file cannot be opened as one.
Reader OpenZip(const QString &path)
{
    Reader reader(archive_read_new());
    // Zip only: with "raw" or other formats enabled, any bytes would unpack to something.
    archive_read_support_format_zip(reader.get());
    if (archive_read_open_filename(reader.get(), QFile::encodeName(path).constData(), BlockSize) != ARCHIVE_OK)
        return nullptr;
    return reader;
}

// libarchive's message for the last failure on this handle, or a fixed text when it gives none.
QString LastError(archive *a)
{
    const char *text = archive_error_string(a);
    return text ? QString::fromLocal8Bit(text) : QStringLiteral("unknown archive error");
}

// Matches the folder "__MACOSX" itself and anything below it, but not a name such as "__MACOSX2".
bool IsSkipped(QByteArrayView name) { return name == "__MACOSX" || name.startsWith("__MACOSX/"); }

// The entry's name without the one trailing "/" folders carry.
QByteArray EntryName(archive_entry *entry)
{
    const char *raw = archive_entry_pathname(entry);
    QByteArray name = raw ? QByteArray(raw) : QByteArray();
    // For example, a folder stored as "docs/" yields "docs". A null pathname becomes an empty
    // name, which CheckEntry refuses.
    if (archive_entry_filetype(entry) == AE_IFDIR && name.endsWith('/'))
        name.chop(1);
    return name;
}

// Returns none when the entry may be written, else the first reason found. The name's shape is
// checked first, then hard links, then the type. A symlink also needs a target that resolves
// inside the tree, judged from the entry's own folder.
std::optional<QString> CheckEntry(archive_entry *entry, const QByteArray &name)
{
    if (name.isEmpty() || name.startsWith('/'))
        return QStringLiteral("an entry has an empty or absolute name");
    if (name.contains('\\'))
        return QStringLiteral("an entry name holds a backslash");
    if (!UpdateManifest::IsValidPath(name))
        return QStringLiteral("the entry name %1 is not allowed").arg(QString::fromUtf8(name));
    if (archive_entry_hardlink(entry))
        return QStringLiteral("%1 is a hard link").arg(QString::fromUtf8(name));
    const mode_t type = archive_entry_filetype(entry);
    if (type == AE_IFLNK) {
        const char *target = archive_entry_symlink(entry);
        if (!target)
            return QStringLiteral("the link %1 has no target").arg(QString::fromUtf8(name));
        if (!UpdateManifest::IsLinkTargetInside(name, target))
            return QStringLiteral("the link %1 points outside").arg(QString::fromUtf8(name));
    } else if (type != AE_IFREG && type != AE_IFDIR) {
        return QStringLiteral("%1 is not a file, folder or link").arg(QString::fromUtf8(name));
    }
    return std::nullopt;
}

// Reads every header without writing anything, so a bad entry late in the archive stops it before
// any file reaches the disk.
std::optional<QString> CheckAll(const QString &archivePath, const CancellationToken &cancellation)
{
    Reader reader = OpenZip(archivePath);
    if (!reader)
        return QStringLiteral("not a zip archive");
    qint64 count = 0;
    qint64 total = 0;
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        if (cancellation.IsCancellationRequested())
            return QStringLiteral("cancelled");
        const QByteArray name = EntryName(entry);
        if (IsSkipped(name))
            continue;
        if (auto problem = CheckEntry(entry, name))
            return problem;
        // Sizes come from the headers, not from the data; a negative size counts as zero.
        total += std::max<qint64>(0, archive_entry_size(entry));
        // count rises before the test, so 100000 counted entries pass and the 100001st refuses the
        // archive. Skipped "__MACOSX" entries are never counted.
        if (++count > MaximumEntries || total > MaximumTotalSize)
            return QStringLiteral("the archive is too large");
    }
    if (status != ARCHIVE_EOF)
        return LastError(reader.get());
    // An archive holding only skipped entries is also empty.
    if (count == 0)
        return QStringLiteral("the archive is empty");
    return std::nullopt;
}

// Copies one entry's data block by block, writing each block at the offset the reader reports.
// Cancellation is checked before every block.
std::optional<QString> CopyData(archive *reader, archive *writer, const CancellationToken &cancellation)
{
    const void *block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    for (;;) {
        if (cancellation.IsCancellationRequested())
            return QStringLiteral("cancelled");
        const int status = archive_read_data_block(reader, &block, &size, &offset);
        if (status == ARCHIVE_EOF)
            return std::nullopt;
        if (status != ARCHIVE_OK)
            return LastError(reader);
        if (archive_write_data_block(writer, block, size, offset) != ARCHIVE_OK)
            return LastError(writer);
    }
}

}

std::optional<QString> Extract(const QString &archivePath, const QString &destination,
                               const CancellationToken &cancellation)
{
    if (auto problem = CheckAll(archivePath, cancellation))
        return problem;
    // The first pass used up its own reader, so the archive is opened again for writing.
    Reader reader = OpenZip(archivePath);
    if (!reader)
        return QStringLiteral("not a zip archive");
    Writer writer(archive_write_disk_new());
    // Without _OWNER and _PERM: modes are set below. No _SECURE_NOABSOLUTEPATHS: every name gets an absolute
    // prefix, which that flag would refuse.
    archive_write_disk_set_options(
        writer.get(), ARCHIVE_EXTRACT_SECURE_NODOTDOT | ARCHIVE_EXTRACT_SECURE_SYMLINKS | ARCHIVE_EXTRACT_TIME);
    // Each name is joined to the absolute destination: with the working folder /tmp, destination
    // "out" and entry "a/b" give "/tmp/out/a/b". Names were checked to hold no "..", so they stay
    // below it.
    const QByteArray prefix = QFile::encodeName(QFileInfo(destination).absoluteFilePath()) + '/';
    archive_entry *entry = nullptr;
    int status = ARCHIVE_OK;
    while ((status = archive_read_next_header(reader.get(), &entry)) == ARCHIVE_OK) {
        const QByteArray name = EntryName(entry);
        if (IsSkipped(name))
            continue;
        // Checked in the first pass; checked again in case the file changed in between.
        if (auto problem = CheckEntry(entry, name))
            return problem;
        archive_entry_set_pathname(entry, (prefix + name).constData());
        const mode_t type = archive_entry_filetype(entry);
        // The archive's modes are replaced. For example, a file with 0700 becomes 0755, one with
        // 0666 becomes 0644, and symlinks keep theirs.
        if (type == AE_IFDIR)
            archive_entry_set_perm(entry, 0755);
        else if (type == AE_IFREG)
            archive_entry_set_perm(entry, (archive_entry_perm(entry) & S_IXUSR) ? 0755 : 0644);
        // The written files are recorded as owned by the user running the extraction, whatever
        // owner the archive holds.
        archive_entry_set_uid(entry, ::getuid());
        archive_entry_set_gid(entry, ::getgid());
        if (archive_write_header(writer.get(), entry) != ARCHIVE_OK)
            return LastError(writer.get());
        // Folders, links and empty files have no data to copy.
        if (type == AE_IFREG && archive_entry_size(entry) > 0) {
            if (auto problem = CopyData(reader.get(), writer.get(), cancellation))
                return problem;
        }
        if (archive_write_finish_entry(writer.get()) != ARCHIVE_OK)
            return LastError(writer.get());
    }
    if (status != ARCHIVE_EOF)
        return LastError(reader.get());
    // Closing finishes work the disk writer has deferred, so a failure here is a failure of the
    // extraction.
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return LastError(writer.get());
    return std::nullopt;
}

namespace {

// Writes the entry for full under the archive name name, then, for a folder, each child in name
// order, depth first. Because lstat is used, symlinks are stored as links and are not followed.
// Owner and group are stored as 0.
std::optional<QString> AddTree(archive *writer, const QByteArray &full, const QByteArray &name)
{
    struct stat info
    {
    };
    if (::lstat(full.constData(), &info) != 0)
        return QStringLiteral("cannot read %1").arg(QFile::decodeName(full));
    Entry entry(archive_entry_new());
    archive_entry_copy_stat(entry.get(), &info);
    // Folder names get the trailing "/" that zip folder entries carry.
    archive_entry_set_pathname(entry.get(), S_ISDIR(info.st_mode) ? (name + '/').constData() : name.constData());
    archive_entry_set_uid(entry.get(), 0);
    archive_entry_set_gid(entry.get(), 0);
    if (S_ISLNK(info.st_mode)) {
        // The buffer is one byte more than the size lstat reported: a result that fills it means
        // the link changed since, and it is refused rather than cut short.
        QByteArray target(static_cast<qsizetype>(info.st_size) + 1, '\0');
        const ssize_t length = ::readlink(full.constData(), target.data(), static_cast<size_t>(target.size()));
        if (length < 0 || length >= target.size())
            return QStringLiteral("cannot read the link %1").arg(QFile::decodeName(full));
        target.truncate(length);
        archive_entry_set_symlink(entry.get(), target.constData());
        archive_entry_set_size(entry.get(), 0);
    } else if (!S_ISDIR(info.st_mode) && !S_ISREG(info.st_mode)) {
        return QStringLiteral("%1 is not a file, folder or link").arg(QFile::decodeName(full));
    }
    if (S_ISDIR(info.st_mode))
        archive_entry_set_size(entry.get(), 0);
    if (archive_write_header(writer, entry.get()) != ARCHIVE_OK)
        return LastError(writer);
    if (S_ISREG(info.st_mode)) {
        // O_NOFOLLOW makes the open fail if the path became a symlink after lstat.
        const int fd = ::open(full.constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0)
            return QStringLiteral("cannot read %1").arg(QFile::decodeName(full));
        char buffer[BlockSize];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
            // A short write counts as a failure.
            if (archive_write_data(writer, buffer, static_cast<size_t>(got)) != got) {
                ::close(fd);
                return LastError(writer);
            }
        }
        ::close(fd);
        if (got < 0)
            return QStringLiteral("cannot read %1").arg(QFile::decodeName(full));
    }
    if (S_ISDIR(info.st_mode)) {
        // Hidden and system entries are included so the whole tree is packed, and sorting by name
        // gives a repeatable entry order.
        QStringList children
            = QDir(QFile::decodeName(full))
                  .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        for (const QString &child : children) {
            const QByteArray childName = QFile::encodeName(child);
            if (auto problem = AddTree(writer, full + '/' + childName, name + '/' + childName))
                return problem;
        }
    }
    return std::nullopt;
}

}

namespace {

// True only for a real folder: lstat does not follow links, so a symlink to a folder gives false.
bool IsRealFolder(const QByteArray &path)
{
    struct stat info
    {
    };
    return ::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Every entry of a folder is tested for a ".app" name before any subfolder is searched. The
// directory stream is closed before recursing, so only one is open at a time.
std::optional<QByteArray> SearchApplicationFolder(const QByteArray &folder, int depth)
{
    // Deeper than any real archive; a bound keeps the recursion safe.
    if (depth > 64)
        return std::nullopt;
    QList<QByteArray> subfolders;
    {
        std::unique_ptr<DIR, DirCloser> dir(opendir(folder.constData()));
        if (!dir)
            return std::nullopt;
        while (const dirent *item = readdir(dir.get())) {
            const QByteArray name(item->d_name);
            if (name == "." || name == ".." || !IsRealFolder(folder + '/' + name))
                continue;
            // The name must be longer than four bytes, so a folder named just ".app" does not
            // qualify, while "X.APP" does.
            if (name.size() > 4 && name.right(4).toLower() == ".app")
                return folder + '/' + name;
            subfolders.append(folder + '/' + name);
        }
    }
    for (const QByteArray &subfolder : subfolders) {
        if (auto found = SearchApplicationFolder(subfolder, depth + 1))
            return found;
    }
    return std::nullopt;
}

}

std::optional<QString> FindApplicationFolder(const QString &extractionFolder)
{
    const QByteArray root = QFile::encodeName(extractionFolder);
    // The fixed name at the top is tried first, and the tree is searched only without it.
    if (IsRealFolder(root + "/Tavrenk.app"))
        return extractionFolder + QStringLiteral("/Tavrenk.app");
    if (auto found = SearchApplicationFolder(root, 0))
        return QFile::decodeName(*found);
    return std::nullopt;
}

// The top entry is the folder's own name: packing "/tmp/x/Y.app" gives "Y.app/", then "Y.app/..."
// entries below it.
std::optional<QString> Pack(const QString &folder, const QString &archivePath)
{
    const QFileInfo info(folder);
    if (!info.isDir())
        return QStringLiteral("%1 is not a folder").arg(folder);
    Writer writer(archive_write_new());
    archive_write_set_format_zip(writer.get());
    const QByteArray out = QFile::encodeName(archivePath);
    if (archive_write_open_filename(writer.get(), out.constData()) != ARCHIVE_OK)
        return LastError(writer.get());
    if (auto problem
        = AddTree(writer.get(), QFile::encodeName(info.absoluteFilePath()), QFile::encodeName(info.fileName())))
        return problem;
    if (archive_write_close(writer.get()) != ARCHIVE_OK)
        return LastError(writer.get());
    return std::nullopt;
}

}
