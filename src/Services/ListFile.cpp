/*
 * Serializes list-file writes per path with a mutex made on a path's first write and kept in a
 * map. One global mutex guards that map and two path sets: files to move aside before their next
 * write, and held files that ordinary writes skip. A read that finds a file unreadable marks it.
 * The next write then moves that file aside under the path's lock before writing atomically.
 */
#include "Services/ListFile.h"

#include "platform/AtomicFile.h"
#include "platform/FileReader.h"
#include "platform/Logging.h"

#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace {

std::mutex g_mutex;
// Shared pointers, so a writer keeps its path's mutex without holding the global one. Entries are
// cleared only by the test reset.
std::map<QString, std::shared_ptr<std::mutex>> g_writeLocks;
std::set<QString> g_unreadable;
std::set<QString> g_held;

enum class HeldPath { Skip, Write };

std::optional<QString> WriteLocked(const QString &path, const QByteArray &bytes, qint64 readCap, HeldPath held)
{
    // Checked before any lock is taken or any file is touched.
    if (bytes.size() > readCap) {
        return QStringLiteral("the list would take %1 bytes, more than the %2 that Tavrenk reads back")
            .arg(bytes.size())
            .arg(readCap);
    }
    std::shared_ptr<std::mutex> pathLock;
    {
        std::lock_guard lock(g_mutex);
        // A held path reports success without writing, so a stale cache cannot replace an imported
        // file.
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
        // The flag is taken before the move. A failed move below sets it again, so the next write
        // tries the move again.
        moveAside = g_unreadable.erase(path) > 0;
    }
    if (moveAside && !AtomicFile::MoveAside(path)) {
        // Never replace bytes we could not keep.
        ListFile::MarkUnreadable(path);
        return QStringLiteral("cannot move the unreadable file aside");
    }
    return AtomicFile::Write(path, bytes);
}

// A file that is there but cannot be read is logged and kept before the next write.
FileReader::Result ReadLogged(const QString &path, qint64 maxBytes, FileReader::Oversize oversize)
{
    FileReader::Result file = FileReader::Read(path, maxBytes, oversize);
    if (file.Status == FileReader::Outcome::Unreadable) {
        qCWarning(lcStorage, "The list file %s cannot be read (%s); it starts empty", qPrintable(path),
                  qPrintable(file.Error));
        ListFile::MarkUnreadable(path);
    }
    return file;
}

}

std::optional<QByteArray> ListFile::Read(const QString &path, qint64 maxBytes)
{
    // An oversized file counts as unreadable here, so it is marked and moved aside rather than
    // replaced.
    FileReader::Result file = ReadLogged(path, maxBytes, FileReader::Oversize::Unreadable);
    if (file.Status != FileReader::Outcome::Read)
        return std::nullopt;
    return std::move(file.Bytes);
}

void ListFile::MarkUnreadable(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_unreadable.insert(path);
}

std::optional<ListFile::Head> ListFile::ReadHead(const QString &path, qint64 maxBytes)
{
    FileReader::Result file = ReadLogged(path, maxBytes, FileReader::Oversize::ReadHead);
    if (file.Status != FileReader::Outcome::Read)
        return std::nullopt;
    // An oversized file instead gives its first bytes, with the cut reported through TooLarge.
    return Head { std::move(file.Bytes), file.TooLarge };
}

std::optional<QString> ListFile::Write(const QString &path, const QByteArray &bytes, qint64 readCap)
{
    return WriteLocked(path, bytes, readCap, HeldPath::Skip);
}

std::optional<QString> ListFile::WriteEvenIfHeld(const QString &path, const QByteArray &bytes, qint64 readCap)
{
    return WriteLocked(path, bytes, readCap, HeldPath::Write);
}

void ListFile::Hold(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_held.insert(path);
}

void ListFile::Release(const QString &path)
{
    std::lock_guard lock(g_mutex);
    g_held.erase(path);
}

void ListFile::ResetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_writeLocks.clear();
    g_unreadable.clear();
    g_held.clear();
}
