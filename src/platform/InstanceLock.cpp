#include "platform/InstanceLock.h"

#include <QFile>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace InstanceLock {

namespace {

// Released from the ending after a lost display, possibly while another thread still runs.
std::atomic<int> g_heldFd { -1 };

}

Result Acquire(const QString &path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return Result::Failed;
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
        // The descriptor stays open: closing it would drop the lock.
        const int previous = g_heldFd.exchange(fd);
        if (previous >= 0)
            ::close(previous);
        return Result::Acquired;
    }
    const int error = errno;
    ::close(fd);
    errno = error;
    return error == EWOULDBLOCK ? Result::HeldElsewhere : Result::Failed;
}

void Release()
{
    const int fd = g_heldFd.exchange(-1);
    if (fd >= 0)
        ::close(fd);
}

}
