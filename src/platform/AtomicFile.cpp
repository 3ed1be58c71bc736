#include "platform/AtomicFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

QString ErrnoText(const char *what)
{
    return QString::fromLatin1(what) + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
}

std::optional<QString> WriteAll(int fd, const QByteArray &bytes)
{
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return ErrnoText("cannot write");
        data += written;
        left -= written;
    }
    return std::nullopt;
}

// Written with POSIX calls rather than QSaveFile: under a file-size limit QSaveFile's buffered write reports
// success and commits a truncated file, which would replace good data with a broken one.
std::optional<QString> WriteAtomically(const QString &path, const QByteArray &bytes, bool *noTemporary)
{
    const QByteArray target = QFile::encodeName(path);
    QByteArray temporary = target + ".tmp-XXXXXX";
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0) {
        if (noTemporary)
            *noTemporary = true;
        return ErrnoText("cannot create a temporary file");
    }

    // Keep the mode of the file being replaced; a new file is private to the user.
    struct stat existing;
    ::fchmod(fd, ::stat(target.constData(), &existing) == 0 ? (existing.st_mode & 07777) : 0600);

    if (auto error = WriteAll(fd, bytes)) {
        ::close(fd);
        ::unlink(temporary.constData());
        return error;
    }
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
    if (!atomic || !noTemporary)
        return atomic;
    const QByteArray target = QFile::encodeName(path);
    const int fd = ::open(target.constData(), O_WRONLY | O_TRUNC | O_CLOEXEC);
    if (fd < 0)
        return atomic; // The direct write cannot help: report why the atomic one failed.
    std::optional<QString> error = WriteAll(fd, bytes);
    if (!error && ::fsync(fd) != 0)
        error = ErrnoText("cannot flush");
    if (::close(fd) != 0 && !error)
        error = ErrnoText("cannot close");
    return error;
}

QString MoveAside(const QString &path)
{
    if (!QFile::exists(path))
        return {};
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmsszzz'Z'"));
    QString target = path + QStringLiteral(".unreadable-") + stamp;
    for (int n = 1; QFile::exists(target); ++n)
        target = path + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    return QFile::rename(path, target) ? target : QString();
}

}
