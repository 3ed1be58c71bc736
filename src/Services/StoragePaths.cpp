/*
 * Composes the storage paths under the XDG data folder, and each getter creates its folder before
 * returning it. FaviconsDir and ImagesDir go through Root, so the parent is made first. A failed
 * creation becomes a StorageError carrying the path and a readable reason.
 */
#include "Services/StoragePaths.h"

#include "platform/XdgDirs.h"

#include <QFileInfo>

#include <cerrno>
#include <cstring>

namespace {

QString Ensure(const QString &path)
{
    // Cleared so that only an errno set by EnsureDir is reported; when it sets none, the message
    // is the one for EIO.
    errno = 0;
    if (!XdgDirs::EnsureDir(path)) {
        const QString message = QFileInfo(path).exists() && !QFileInfo(path).isDir()
            ? QStringLiteral("a file is in the way of the folder")
            : QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
        throw StorageError(path, message);
    }
    return path;
}

}

StorageError::StorageError(const QString &path, const QString &message)
    : std::runtime_error((path + QStringLiteral(": ") + message).toStdString())
    , m_path(path)
{
}

QString StoragePaths::Root() { return Ensure(RootLocation()); }

QString StoragePaths::RootLocation() { return XdgDirs::DataHome() + QStringLiteral("/Tavrenk"); }

QString StoragePaths::FaviconsDir() { return Ensure(Root() + QStringLiteral("/favicons")); }

QString StoragePaths::ImagesDir() { return Ensure(Root() + QStringLiteral("/images")); }
