/*
 * Reads, writes and builds a line-based, tab-separated manifest of an application folder. Parse
 * accepts only the layout Serialize writes: a fixed first line, optional key-id and public-key
 * headers, then one line per folder, file or symlink, with paths in strictly increasing byte
 * order. Scan builds the same entries from disk through the recursive ScanFolder. It hashes each
 * file with SHA-256, refuses names, links and modes the manifest does not allow, and sorts the
 * result into Parse's order.
 */
#include "platform/UpdateManifest.h"

#include <QCryptographicHash>
#include <QFile>

#include <algorithm>
#include <dirent.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr char Tab = '\t';
const QByteArray FirstLine = QByteArrayLiteral("tavrenk-manifest 1");
const QByteArray KeyIdHeader = QByteArrayLiteral("key-id");
const QByteArray PublicKeyHeader = QByteArrayLiteral("public-key");

// Covers bytes below 0x20 and DEL. The unsigned cast keeps bytes from 0x80 up, as in UTF-8,
// outside the set.
bool IsControl(char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; }

bool IsLowerHex(QByteArrayView text)
{
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

// Accepts plain decimal only: no sign, no leading zero except in "0" itself, and at most 18
// digits. The value therefore stays below 10^18 and cannot overflow qint64. For example, "007" and
// "" fail, while "0" and "4096" pass.
std::optional<qint64> ParseSize(QByteArrayView text)
{
    if (text.isEmpty() || text.size() > 18 || (text.size() > 1 && text[0] == '0'))
        return std::nullopt;
    qint64 value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + (c - '0');
    }
    return value;
}

// Resolves the target against the link's folder without touching the disk, using a stack of
// components; a ".." with nothing left to pop leaves the tree. For link "bin/run", "../lib/x"
// passes, while "../../x" fails on its second "..". For a top-level link "run", "../x" fails at
// once.
bool TargetStaysInside(QByteArrayView linkPath, QByteArrayView target)
{
    if (target.isEmpty() || target.startsWith('/') || std::any_of(target.begin(), target.end(), IsControl))
        return false;
    QList<QByteArray> stack = QByteArray(linkPath.toByteArray()).split('/');
    stack.removeLast();
    for (const QByteArray &part : QByteArray(target.toByteArray()).split('/')) {
        if (part.isEmpty() || part == ".")
            continue;
        if (part == "..") {
            if (stack.isEmpty())
                return false;
            stack.removeLast();
        } else {
            stack.append(part);
        }
    }
    return true;
}

// Returns the file's SHA-256 as 64 lowercase hex characters, the form Parse demands, or none when
// the file cannot be opened or read.
std::optional<QByteArray> Sha256OfFile(const QByteArray &path)
{
    QFile file(QFile::decodeName(path));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return std::nullopt;
    return hash.result().toHex();
}

struct DirCloser
{
    void operator()(DIR *dir) const { closedir(dir); }
};

// Appends the entries below root/relative in readdir order, each folder before its contents. It
// stops at the first problem and leaves its message in error. The signature folder is skipped only
// at the top level.
bool ScanFolder(const QByteArray &root, const QByteArray &relative, QList<UpdateManifest::Entry> &entries,
                QString &error)
{
    const QByteArray folder = relative.isEmpty() ? root : root + '/' + relative;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.constData()));
    if (!dir) {
        error = QStringLiteral("cannot read the folder %1").arg(QFile::decodeName(folder));
        return false;
    }
    while (const dirent *item = readdir(dir.get())) {
        const QByteArray name(item->d_name);
        if (name == "." || name == "..")
            continue;
        if (relative.isEmpty() && name == UpdateManifest::SignatureFolder)
            continue;
        const QByteArray path = relative.isEmpty() ? name : relative + '/' + name;
        const QByteArray full = root + '/' + path;
        const QString shown = QFile::decodeName(path);
        if (!UpdateManifest::IsValidPath(path)) {
            error = QStringLiteral("the name %1 cannot be listed").arg(shown);
            return false;
        }
        struct stat info
        {
        };
        if (::lstat(full.constData(), &info) != 0) {
            error = QStringLiteral("cannot read %1").arg(shown);
            return false;
        }
        // Symlinks are recorded with their target and skip the mode checks below.
        if (S_ISLNK(info.st_mode)) {
            QByteArray target(static_cast<qsizetype>(info.st_size) + 1, '\0');
            const ssize_t length = ::readlink(full.constData(), target.data(), static_cast<size_t>(target.size()));
            if (length < 0 || length >= target.size()) {
                error = QStringLiteral("cannot read the link %1").arg(shown);
                return false;
            }
            target.truncate(length);
            if (!TargetStaysInside(path, target)) {
                error = QStringLiteral("the link %1 points outside the folder").arg(shown);
                return false;
            }
            UpdateManifest::Entry entry;
            entry.type = UpdateManifest::Entry::Type::Symlink;
            entry.path = path;
            entry.target = target;
            entries.append(entry);
            continue;
        }
        // A setuid, setgid or sticky bit, or write permission for group or others, on any entry
        // makes Scan return nothing.
        if (info.st_mode & (S_ISUID | S_ISGID | S_ISVTX)) {
            error = QStringLiteral("%1 has a setuid, setgid or sticky bit").arg(shown);
            return false;
        }
        if (info.st_mode & (S_IWGRP | S_IWOTH)) {
            error = QStringLiteral("%1 is writable by group or others").arg(shown);
            return false;
        }
        UpdateManifest::Entry entry;
        entry.path = path;
        if (S_ISDIR(info.st_mode)) {
            entry.type = UpdateManifest::Entry::Type::Directory;
            entries.append(entry);
            if (!ScanFolder(root, path, entries, error))
                return false;
        } else if (S_ISREG(info.st_mode)) {
            const auto hash = Sha256OfFile(full);
            if (!hash) {
                error = QStringLiteral("cannot read %1").arg(shown);
                return false;
            }
            entry.type = UpdateManifest::Entry::Type::File;
            entry.executable = (info.st_mode & S_IXUSR) != 0;
            entry.size = static_cast<qint64>(info.st_size);
            entry.sha256 = *hash;
            entries.append(entry);
        } else {
            error = QStringLiteral("%1 is not a file, folder or link").arg(shown);
            return false;
        }
    }
    return true;
}

}

// Accepts 1 to 64 characters, each an ASCII letter, a digit, ".", "_" or "-".
bool UpdateManifest::IsValidKeyId(QByteArrayView keyId)
{
    return !keyId.isEmpty() && keyId.size() <= 64 && std::all_of(keyId.begin(), keyId.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_'
            || c == '-';
    });
}

bool UpdateManifest::IsLinkTargetInside(QByteArrayView linkPath, QByteArrayView target)
{
    return TargetStaysInside(linkPath, target);
}

// The path must be relative, with every component non-empty and neither "." nor "..". "a/b"
// passes; "/a", "a/", "a//b", "./a", "a/../b" and any control byte fail.
bool UpdateManifest::IsValidPath(QByteArrayView path)
{
    if (path.isEmpty() || std::any_of(path.begin(), path.end(), IsControl))
        return false;
    for (const QByteArray &part : path.toByteArray().split('/')) {
        if (part.isEmpty() || part == "." || part == "..")
            return false;
    }
    return true;
}

std::optional<UpdateManifest> UpdateManifest::Parse(const QByteArray &bytes)
{
    if (bytes.size() > MaximumSize || !bytes.endsWith('\n'))
        return std::nullopt;
    // The required final '\n' leaves an empty last element, which is removed here. An empty line
    // anywhere else matches no known shape and fails below.
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast();
    if (lines.isEmpty() || lines.first() != FirstLine)
        return std::nullopt;
    UpdateManifest manifest;
    qsizetype index = 1;
    // Header lines come first, in either order and each at most once. The first line that is not a
    // header starts the entries.
    for (; index < lines.size(); ++index) {
        const QByteArray &line = lines[index];
        const qsizetype space = line.indexOf(' ');
        const QByteArray name = space < 0 ? line : line.left(space);
        const QByteArray value = space < 0 ? QByteArray() : line.mid(space + 1);
        if (name == KeyIdHeader) {
            if (manifest.keyId)
                return std::nullopt;
            manifest.keyId = value;
        } else if (name == PublicKeyHeader) {
            if (manifest.publicKey)
                return std::nullopt;
            // The key must decode to 32 bytes and re-encode to exactly the same text, which is 44
            // characters for 32 bytes. Other spellings of the same key are refused.
            const auto decoded = QByteArray::fromBase64Encoding(value, QByteArray::AbortOnBase64DecodingErrors);
            if (!decoded || decoded.decoded.size() != 32 || decoded.decoded.toBase64() != value)
                return std::nullopt;
            manifest.publicKey = decoded.decoded;
        } else {
            break;
        }
    }
    for (; index < lines.size(); ++index) {
        // The accepted shapes are "d<TAB>path", "f<TAB>x or -<TAB>size<TAB>sha256<TAB>path" and
        // "l<TAB>path<TAB>target". Any other field count fails.
        const QList<QByteArray> fields = lines[index].split(Tab);
        Entry entry;
        if (fields.size() == 2 && fields[0] == "d") {
            entry.type = Entry::Type::Directory;
            entry.path = fields[1];
        } else if (fields.size() == 5 && fields[0] == "f") {
            const auto size = ParseSize(fields[2]);
            if ((fields[1] != "x" && fields[1] != "-") || !size || fields[3].size() != 64 || !IsLowerHex(fields[3]))
                return std::nullopt;
            entry.type = Entry::Type::File;
            entry.executable = fields[1] == "x";
            entry.size = *size;
            entry.sha256 = fields[3];
            entry.path = fields[4];
        } else if (fields.size() == 3 && fields[0] == "l") {
            entry.type = Entry::Type::Symlink;
            entry.path = fields[1];
            entry.target = fields[2];
            if (!TargetStaysInside(entry.path, entry.target))
                return std::nullopt;
        } else {
            return std::nullopt;
        }
        // The signature folder and anything below it may not be listed, which matches what
        // ScanFolder leaves out.
        if (!IsValidPath(entry.path) || entry.path == SignatureFolder
            || entry.path.startsWith(QByteArray(SignatureFolder) + '/'))
            return std::nullopt;
        // Paths must rise strictly in byte order, which also rules out duplicates. "a", "a.txt",
        // "a/b" is the accepted order, because '.' sorts before '/'.
        if (!manifest.entries.isEmpty() && !(manifest.entries.last().path < entry.path))
            return std::nullopt;
        manifest.entries.append(entry);
    }
    return manifest;
}

QByteArray UpdateManifest::Serialize() const
{
    // Headers are written only when set, then the entries in list order. Parse accepts the result
    // only if that order rises strictly by path.
    QByteArray out = FirstLine + '\n';
    if (keyId)
        out += KeyIdHeader + ' ' + *keyId + '\n';
    if (publicKey)
        out += PublicKeyHeader + ' ' + publicKey->toBase64() + '\n';
    for (const Entry &entry : entries) {
        switch (entry.type) {
        case Entry::Type::Directory: out += "d\t" + entry.path + '\n'; break;
        case Entry::Type::File:
            out += QByteArray("f\t") + (entry.executable ? "x" : "-") + Tab + QByteArray::number(entry.size) + Tab
                + entry.sha256 + Tab + entry.path + '\n';
            break;
        case Entry::Type::Symlink: out += "l\t" + entry.path + Tab + entry.target + '\n'; break;
        }
    }
    return out;
}

std::optional<QList<UpdateManifest::Entry>> UpdateManifest::Scan(const QString &root, QString *error)
{
    QList<Entry> entries;
    QString message;
    if (!ScanFolder(QFile::encodeName(root), QByteArray(), entries, message)) {
        if (error)
            *error = message;
        return std::nullopt;
    }
    // readdir gives no set order, so the entries are sorted by raw bytes into the order Parse
    // requires. Paths are unique within one scan, so that order is strict.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) { return a.path < b.path; });
    return entries;
}
