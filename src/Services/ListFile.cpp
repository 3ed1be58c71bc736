#include "Services/ListFile.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

std::mutex g_mutex;
std::map<QString, std::shared_ptr<std::mutex>> g_writeLocks;
std::set<QString> g_unreadable;
std::set<QString> g_held;

enum class HeldPath { Skip, Write };

std::optional<QString> WriteLocked(const QString &path, const QByteArray &bytes, HeldPath held)
{
    std::shared_ptr<std::mutex> pathLock;
    {
        std::lock_guard lock(g_mutex);
        if (held == HeldPath::Skip && g_held.count(path))
            return std::nullopt;
        auto &slot = g_writeLocks[path];
        if (!slot)
            slot = std::make_shared<std::mutex>();
        pathLock = slot;
    }
    std::lock_guard writeLock(*pathLock);
    bool moveAside = false;
    {
        std::lock_guard lock(g_mutex);
        moveAside = g_unreadable.erase(path) > 0;
    }
    if (moveAside && QFileInfo(path).isFile() && AtomicFile::MoveAside(path).isEmpty()) {
        // Never replace bytes we could not keep.
        ListFile::MarkUnreadable(path);
        return QStringLiteral("cannot move the unreadable file aside");
    }
    return AtomicFile::Write(path, bytes);
}

}

std::optional<QByteArray> ListFile::Read(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists() || info.isDir())
        return std::nullopt;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        MarkUnreadable(path);
        return std::nullopt;
    }
    return file.readAll();
}

void ListFile::MarkUnreadable(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_unreadable.insert(path);
}

std::optional<QString> ListFile::Write(const QString &path, const QByteArray &bytes)
{
    return WriteLocked(path, bytes, HeldPath::Skip);
}

std::optional<QString> ListFile::WriteAndHold(const QString &path, const QByteArray &bytes)
{
    Hold(path);
    return WriteLocked(path, bytes, HeldPath::Write);
}

void ListFile::Hold(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_held.insert(path);
}

void ListFile::ResetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_writeLocks.clear();
    g_unreadable.clear();
    g_held.clear();
}
