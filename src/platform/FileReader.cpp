/*
 * Reads a file in stages. An open goes through a test hook that may fake an errno. fstat then
 * checks that the open descriptor is a regular file. The bytes go into a buffer that grows by
 * doubling up to one byte past the cap, and that extra byte tells a file of exactly the cap from a
 * larger one. FdCloser closes the descriptor on every return after a successful open.
 */
#include "platform/FileReader.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace FileReader {

namespace {

std::mutex g_hookMutex;
std::function<int(const QString &)> g_openFailure;

// Runs the hook under the mutex; without one, 0 lets every path open.
int OpenFailureFor(const QString &path)
{
    std::lock_guard lock(g_hookMutex);
    return g_openFailure ? g_openFailure(path) : 0;
}

Result Unreadable(const QString &why) { return { Outcome::Unreadable, {}, why, false }; }

Result TooLarge(qint64 maxBytes)
{
    Result result = Unreadable(QStringLiteral("larger than ") + QString::number(maxBytes) + QStringLiteral(" bytes"));
    result.TooLarge = true;
    return result;
}

Result Unreadable(const char *what, int error)
{
    return Unreadable(QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error)));
}

class FdCloser
{
public:
    explicit FdCloser(int fd)
        : m_fd(fd)
    {
    }
    ~FdCloser() { ::close(m_fd); }
    FdCloser(const FdCloser &) = delete;
    FdCloser &operator=(const FdCloser &) = delete;

private:
    int m_fd;
};

}

Result Read(const QString &path, qint64 maxBytes, Oversize oversize)
{
    int fd = -1;
    // The injected errno takes the same path below as a real failed open.
    if (const int injected = OpenFailureFor(path)) {
        errno = injected;
    } else {
        // O_NONBLOCK: opening a fifo for reading would otherwise wait for a writer that never comes.
        fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd < 0) {
        // Nothing there, or a file where a folder of the path should be: nothing to keep either way.
        if (errno == ENOENT || errno == ENOTDIR)
            return { Outcome::Missing, {}, {}, false };
        return Unreadable("cannot open", errno);
    }
    FdCloser closer(fd);
    struct stat info
    {
    };
    if (::fstat(fd, &info) != 0)
        return Unreadable("cannot examine", errno);
    // Checked on the opened descriptor rather than the path, so it describes the very file that
    // will be read.
    if (!S_ISREG(info.st_mode))
        return Unreadable(QStringLiteral("not a regular file"));
    const bool head = oversize == Oversize::ReadHead;
    if (info.st_size > maxBytes && !head)
        return TooLarge(maxBytes);

    QByteArray bytes;
    // One byte more than expected: a 10-byte file with a cap of 100 gets 11, and the read stops at
    // end of file with 10 filled.
    bytes.resize(static_cast<qsizetype>(std::min<qint64>(info.st_size, maxBytes)) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == bytes.size()) {
            // The file grew while it was read, or is larger than the cap.
            if (bytes.size() > maxBytes) {
                if (!head)
                    return TooLarge(maxBytes);
                bytes.truncate(maxBytes);
                return { Outcome::Read, std::move(bytes), {}, true };
            }
            // Doubling is capped at maxBytes + 1: with a cap of 100, a file that keeps growing
            // takes 22, 44, 88, then 101 bytes. Filling all 101 means more than the cap.
            bytes.resize(std::min<qsizetype>(bytes.size() * 2, maxBytes + 1));
        }
        const ssize_t got = ::read(fd, bytes.data() + filled, static_cast<size_t>(bytes.size() - filled));
        // An interrupted read is retried at the same offset.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return Unreadable("cannot read", errno);
        if (got == 0)
            break;
        filled += got;
    }
    bytes.truncate(filled);
    return { Outcome::Read, std::move(bytes), {}, false };
}

void SetOpenFailureForTesting(std::function<int(const QString &path)> hook)
{
    std::lock_guard lock(g_hookMutex);
    g_openFailure = std::move(hook);
}

}
