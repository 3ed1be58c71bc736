/*
 * Saves a file by writing a private temporary file beside it, flushing that file to disk and
 * renaming it over the target, so a reader sees either the old bytes or the new ones.
 * WriteWithDirectFallback truncates and rewrites the file in place only when no temporary file can
 * be created. MoveAside renames whatever stands at a path to a timestamped name without replacing
 * anything. RemoveLeftovers deletes old temporary files from interrupted saves, recognised by the
 * "<name>.tmp-" plus six characters pattern that mkostemp produces. A test hook, held under a
 * mutex, can fail a write with a chosen errno.
 */
#include "platform/AtomicFile.h"

#include "platform/Logging.h"

#include <QDateTime>
#include <QFile>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

// Guards g_writeFailure; it is both set and read under this lock.
std::mutex g_hookMutex;
std::function<int(const QString &)> g_writeFailure;

// 0 when no hook is set, so ordinary writes go ahead.
int WriteFailureFor(const QString &path)
{
    std::lock_guard lock(g_hookMutex);
    return g_writeFailure ? g_writeFailure(path) : 0;
}

// What mkostemp puts in place of "XXXXXX".
bool IsTemporarySuffix(QByteArrayView suffix)
{
    // For example, "a1B2c3" passes, while "abc" or "ab-c12" fails.
    if (suffix.size() != 6)
        return false;
    for (const char c : suffix) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

QString ErrnoText(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

// A plain rename, never QFile::rename: where that cannot rename it copies, and copying a fifo would block.
bool RenameWithoutReplacing(const QByteArray &from, const QByteArray &to)
{
    // RENAME_NOREPLACE checks and renames in one step, and fails with EEXIST when the target
    // exists.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    // Any other error, EEXIST included, reaches the caller with errno left as the call set it.
    if (errno != EINVAL)
        return false;
    // Some file systems (network, FUSE) know no RENAME_NOREPLACE.
    struct stat existing
    {
    };
    // The fallback checks first and then renames; lstat counts even a dangling symlink as taken.
    if (::lstat(to.constData(), &existing) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.constData(), to.constData()) == 0;
}

std::optional<QString> WriteAll(int fd, const QByteArray &bytes)
{
    // WriteFully returns the error number instead of setting it, so it is copied into errno for
    // ErrnoText.
    if (const int error = WriteFully(fd, bytes.constData(), static_cast<size_t>(bytes.size()))) {
        errno = error;
        return ErrnoText("cannot write");
    }
    return std::nullopt;
}

// Written with POSIX calls rather than QSaveFile: under a file-size limit QSaveFile's buffered write reports
// success and commits a truncated file, which would replace good data with a broken one.
std::optional<QString> WriteAtomically(const QString &path, const QByteArray &bytes, bool *noTemporary)
{
    const QByteArray target = QFile::encodeName(path);
    // mkostemp replaces the six X's in place. Keeping the temporary file in the same folder keeps
    // the final rename on one file system.
    QByteArray temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        // Only this failure sets noTemporary, and WriteWithDirectFallback acts on that flag alone.
        if (noTemporary)
            *noTemporary = true;
        return ErrnoText("cannot create a temporary file");
    }

    // Always private to the user, never the mode of the file being replaced: a file left unreadable (mode 000)
    // would pass its mode on and make every later start find the settings unreadable again.
    ::fchmod(fd, 0600);

    // The hook runs after the temporary file exists, so a test also exercises the cleanup.
    if (const int injected = WriteFailureFor(path)) {
        ::close(fd);
        ::unlink(temporary.constData());
        errno = injected;
        return ErrnoText("cannot write");
    }
    if (auto error = WriteAll(fd, bytes)) {
        ::close(fd);
        ::unlink(temporary.constData());
        return error;
    }
    // The flush comes before the rename, so the name never points to contents that are not yet on
    // disk.
    if (::fsync(fd) != 0) {
        const QString error = ErrnoText("cannot flush");
        ::close(fd);
        ::unlink(temporary.constData());
        return error;
    }
    if (::close(fd) != 0) {
        const QString error = ErrnoText("cannot close");
        ::unlink(temporary.constData());
        return error;
    }
    // When the rename fails, the target is untouched and only the temporary file is removed.
    if (::rename(temporary.constData(), target.constData()) != 0) {
        const QString error = ErrnoText("cannot replace the file");
        ::unlink(temporary.constData());
        return error;
    }
    return std::nullopt;
}

}

std::optional<QString> Write(const QString &path, const QByteArray &bytes)
{
    return WriteAtomically(path, bytes, nullptr);
}

std::optional<QString> WriteWithDirectFallback(const QString &path, const QByteArray &bytes)
{
    bool noTemporary = false;
    const auto atomic = WriteAtomically(path, bytes, &noTemporary);
    // Success, and any failure other than being unable to create the temporary file, are returned
    // as they are.
    if (!atomic || !noTemporary)
        return atomic;
    const QByteArray target = QFile::encodeName(path);
    // Non-blocking, and regular files only: a fifo chosen as the target would otherwise wait for a reader.
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return atomic; // The direct write cannot help: report why the atomic one failed.
    struct stat info
    {
    };
    // The file is truncated only after it is confirmed to be a regular file.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::ftruncate(fd, 0) != 0) {
        ::close(fd);
        return atomic;
    }
    std::optional<QString> error = WriteAll(fd, bytes);
    // The first error wins: a flush error is recorded only after a good write, and close is always
    // attempted.
    if (!error && ::fsync(fd) != 0)
        error = ErrnoText("cannot flush");
    if (::close(fd) != 0 && !error)
        error = ErrnoText("cannot close");
    return error;
}

bool MoveAside(const QString &path)
{
    const QByteArray source = QFile::encodeName(path);
    struct stat info
    {
    };
    if (::lstat(source.constData(), &info) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    // A UTC stamp down to milliseconds, so names made in the same second still differ.
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    // Tries the stamp alone, then stamp-1 up to stamp-99. Only a name already taken (EEXIST) moves
    // on to the next; any other error stops the loop.
    for (int n = 0; n < 100; ++n) {
        QString target = path + QStringLiteral(".unreadable-") + stamp;
        if (n > 0)
            target += QLatin1Char('-') + QString::number(n);
        if (RenameWithoutReplacing(source, QFile::encodeName(target))) {
            qCWarning(lcStorage, "Kept the unreadable file %s as %s", source.constData(), qPrintable(target));
            return true;
        }
        if (errno != EEXIST)
            break;
    }
    qCWarning(lcStorage, "Cannot move the unreadable file %s aside: %s; it is left as it is", source.constData(),
              std::strerror(errno));
    return false;
}

QStringList RemoveLeftovers(const QString &folder, std::chrono::system_clock::time_point before,
                            const std::function<bool(const QString &name)> &isOurs)
{
    QStringList removed;
    const QByteArray folderName = QFile::encodeName(folder);
    DIR *directory = ::opendir(folderName.constData());
    if (!directory)
        return removed;
    // The cut-off in nanoseconds since the epoch, to compare with st_mtim below.
    const auto limit = std::chrono::duration_cast<std::chrono::nanoseconds>(before.time_since_epoch()).count();
    while (const dirent *item = ::readdir(directory)) {
        const QByteArrayView entry(item->d_name);
        const qsizetype marker = entry.lastIndexOf(QByteArrayView(".tmp-"));
        // marker <= 0 rejects names that begin with ".tmp-", which have no <name>. For example,
        // "settings.json.tmp-Ab12Cd" has its marker at 13, so the name is "settings.json" and the
        // suffix is "Ab12Cd".
        if (marker <= 0 || !IsTemporarySuffix(entry.sliced(marker + 5)))
            continue;
        if (!isOurs(QFile::decodeName(entry.first(marker).toByteArray())))
            continue;
        struct stat info
        {
        };
        // Checked relative to the open folder without following links; only regular files are
        // removed.
        if (::fstatat(::dirfd(directory), item->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        const long long changed = static_cast<long long>(info.st_mtim.tv_sec) * 1000000000LL + info.st_mtim.tv_nsec;
        // A file changed at or after the cut-off may belong to a save still running, so it stays.
        if (changed >= limit)
            continue;
        const QString path = folder + QLatin1Char('/') + QFile::decodeName(item->d_name);
        // An entry that cannot be removed is passed over; only removed paths are returned.
        if (::unlinkat(::dirfd(directory), item->d_name, 0) == 0) {
            qCInfo(lcStorage, "Removed %s, left by a save that was cut short", qPrintable(path));
            removed.append(path);
        }
    }
    ::closedir(directory);
    return removed;
}

int WriteFully(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        // An interrupted write is retried with the same data and size.
        if (put < 0 && errno == EINTR)
            continue;
        if (put < 0)
            return errno;
        // A write that takes nothing and reports no error returns EIO, so the loop cannot spin
        // forever.
        if (put == 0)
            return EIO;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return 0;
}

void SetWriteFailureForTesting(std::function<int(const QString &path)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_writeFailure = std::move(hook);
}

}
