/*
 * Bookmarks record a file's absolute path and its identity (device, inode, birth time, size and
 * modification time) in a small little-endian binary record. Resolve decodes the record and
 * accepts the path when the file there is still the same one, meaning device, inode and birth time
 * agree. Otherwise, if the record has a birth time, it searches the same device. It looks first in
 * the recorded parent folder or its nearest existing ancestor, then in the user's trash folders,
 * then ever wider upward toward the home folder or the mount root. One Search object carries its
 * entry count and deadline through all these steps, so the whole lookup stays bounded. Shared
 * returns the real implementation unless a test has installed an override.
 */
#include "platform/Bookmark.h"

#include "platform/XdgDirs.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QtEndian>

#include <atomic>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The record: "TVBM", version, then the identity of the file when it was pinned. Little-endian throughout.
constexpr char Magic[4] = { 'T', 'V', 'B', 'M' };
// Decode rejects any record with a different version.
constexpr quint32 RecordVersion = 1;
// A search visits at most this many folder entries, and stops after this long: resolving runs while the user
// waits for a file to open.
constexpr int SearchEntryLimit = 50'000;
constexpr int SearchTimeLimitMs = 2'000;

struct Identity
{
    quint64 Device = 0;
    quint64 Inode = 0;
    // Birth time; 0 when the file system keeps none.
    qint64 BirthSeconds = 0;
    quint32 BirthNanoseconds = 0;
    quint64 Size = 0;
    qint64 ModifiedSeconds = 0;
    quint32 ModifiedNanoseconds = 0;

    // Examine leaves both parts at zero when statx reports no birth time.
    bool HasBirthTime() const { return BirthSeconds != 0 || BirthNanoseconds != 0; }
    // Size and modification time are not compared, so a file edited in place still counts as the
    // same file.
    bool SameFile(const Identity &other) const
    {
        return Device == other.Device && Inode == other.Inode && BirthSeconds == other.BirthSeconds
            && BirthNanoseconds == other.BirthNanoseconds;
    }
};

struct Record
{
    QByteArray Path;
    Identity File;
};

enum class Follow { Links, NoLinks };

std::optional<Identity> Examine(const QByteArray &path, Follow follow, bool *isFolder = nullptr)
{
    struct statx info
    {
    };
    // AT_STATX_SYNC_AS_STAT makes statx behave as plain stat, without forcing a sync with a remote
    // server.
    const int flags = AT_STATX_SYNC_AS_STAT | (follow == Follow::NoLinks ? AT_SYMLINK_NOFOLLOW : 0);
    if (::statx(AT_FDCWD, path.constData(), flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0)
        return std::nullopt;
    Identity id;
    // The major and minor numbers are combined into one value, which every comparison in this file
    // uses.
    id.Device = makedev(info.stx_dev_major, info.stx_dev_minor);
    id.Inode = info.stx_ino;
    // The birth time is taken only when the file system reports it; otherwise it stays 0.
    if (info.stx_mask & STATX_BTIME) {
        id.BirthSeconds = info.stx_btime.tv_sec;
        id.BirthNanoseconds = info.stx_btime.tv_nsec;
    }
    id.Size = info.stx_size;
    id.ModifiedSeconds = info.stx_mtime.tv_sec;
    id.ModifiedNanoseconds = info.stx_mtime.tv_nsec;
    if (isFolder)
        *isFolder = S_ISDIR(info.stx_mode);
    return id;
}

template <typename T>
void Put(QByteArray &out, T value)
{
    char bytes[sizeof(T)];
    // Stored least significant byte first, whatever the byte order of the host.
    qToLittleEndian(value, bytes);
    out.append(bytes, sizeof(T));
}

class Reader
{
public:
    explicit Reader(const QByteArray &bytes)
        : m_bytes(bytes)
    {
    }

    template <typename T>
    bool Get(T &value)
    {
        // Reads nothing and returns false when too few bytes remain; the value and the position
        // then stay as they were.
        if (m_bytes.size() - m_at < qsizetype(sizeof(T)))
            return false;
        value = qFromLittleEndian<T>(m_bytes.constData() + m_at);
        m_at += sizeof(T);
        return true;
    }
    bool GetBytes(qsizetype count, QByteArray &value)
    {
        if (count < 0 || m_bytes.size() - m_at < count)
            return false;
        value = m_bytes.mid(m_at, count);
        m_at += count;
        return true;
    }
    bool AtEnd() const { return m_at == m_bytes.size(); }

private:
    // Holds a reference, so the bytes passed in must outlive the reader, as they do inside Decode.
    const QByteArray &m_bytes;
    qsizetype m_at = 0;
};

QByteArray Encode(const Record &record)
{
    // The layout is a 4-byte magic, u32 version, u32 path length and the path, then device, inode,
    // birth seconds, birth nanoseconds, size, modification seconds and modification nanoseconds. A
    // path of n bytes gives a record of 60 + n bytes.
    QByteArray out(Magic, sizeof Magic);
    Put<quint32>(out, RecordVersion);
    Put<quint32>(out, static_cast<quint32>(record.Path.size()));
    out += record.Path;
    Put(out, record.File.Device);
    Put(out, record.File.Inode);
    Put(out, record.File.BirthSeconds);
    Put(out, record.File.BirthNanoseconds);
    Put(out, record.File.Size);
    Put(out, record.File.ModifiedSeconds);
    Put(out, record.File.ModifiedNanoseconds);
    return out;
}

std::optional<Record> Decode(const QByteArray &bytes)
{
    Reader reader(bytes);
    QByteArray magic;
    quint32 version = 0, pathLength = 0;
    Record record;
    // AtEnd rejects records with trailing bytes, so each accepted record has exactly one valid
    // length.
    if (!reader.GetBytes(sizeof Magic, magic) || magic != QByteArray(Magic, sizeof Magic) || !reader.Get(version)
        || version != RecordVersion || !reader.Get(pathLength) || !reader.GetBytes(pathLength, record.Path)
        || !reader.Get(record.File.Device) || !reader.Get(record.File.Inode) || !reader.Get(record.File.BirthSeconds)
        || !reader.Get(record.File.BirthNanoseconds) || !reader.Get(record.File.Size)
        || !reader.Get(record.File.ModifiedSeconds) || !reader.Get(record.File.ModifiedNanoseconds) || !reader.AtEnd())
        return std::nullopt;
    // The path must be absolute and free of NUL bytes, because it is handed to C calls as a
    // string.
    if (record.Path.isEmpty() || !record.Path.startsWith('/') || record.Path.contains('\0'))
        return std::nullopt;
    return record;
}

QByteArray ParentOf(const QByteArray &path)
{
    // For example, "/a/b" gives "/a", and "/a" (slash at 0) gives "/".
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

bool IsUnder(const QByteArray &path, const QByteArray &folder)
{
    if (folder == "/")
        return true;
    // Comparing with folder + '/' keeps "/home/ab" from counting as under "/home/a".
    return path == folder || path.startsWith(folder + '/');
}

QByteArray Join(const QByteArray &folder, const char *name)
{
    // Avoids "//" when the folder is "/".
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// A bounded breadth-first search for a non-folder with the recorded identity, on the recorded device only,
// following no links.
class Search
{
public:
    explicit Search(const Identity &wanted)
        : m_wanted(wanted)
        , m_deadline(SearchTimeLimitMs)
    {
    }

    bool Exhausted() const { return m_visited >= SearchEntryLimit || m_deadline.hasExpired(); }

    // Searches `root` (depth 1 when `maxDepth` is 1), skipping the subtree `skip`.
    std::optional<QByteArray> Under(const QByteArray &root, int maxDepth, const QByteArray &skip = {})
    {
        // The root counts as depth 1 and each folder below it one more; the queue makes the search
        // breadth-first.
        std::deque<std::pair<QByteArray, int>> folders { { root, 1 } };
        while (!folders.empty() && !Exhausted()) {
            auto [folder, depth] = std::move(folders.front());
            folders.pop_front();
            DIR *dir = ::opendir(folder.constData());
            if (!dir)
                continue;
            while (dirent *item = ::readdir(dir)) {
                if (std::strcmp(item->d_name, ".") == 0 || std::strcmp(item->d_name, "..") == 0)
                    continue;
                // Every entry counts toward the limit, but the clock is read only every 256
                // entries. Breaking out leaves the other queued folders, and the outer loop then
                // stops on Exhausted.
                if (++m_visited >= SearchEntryLimit || (m_visited % 256 == 0 && m_deadline.hasExpired()))
                    break;
                const QByteArray path = Join(folder, item->d_name);
                // DT_UNKNOWN comes from file systems that do not fill in d_type; such entries must
                // be examined to learn what they are.
                const bool maybeFolder = item->d_type == DT_DIR || item->d_type == DT_UNKNOWN;
                // The inode number from the folder entry spares a stat of every file.
                if (item->d_ino != m_wanted.Inode && !maybeFolder)
                    continue;
                bool isFolder = false;
                const auto id = Examine(path, Follow::NoLinks, &isFolder);
                // Entries that cannot be examined, or that lie on another device, are neither
                // matched nor entered.
                if (!id || id->Device != m_wanted.Device)
                    continue; // another mount: not ours to search
                if (!isFolder) {
                    if (id->SameFile(m_wanted)) {
                        ::closedir(dir);
                        return path;
                    }
                } else if ((maxDepth <= 0 || depth < maxDepth) && path != skip) {
                    folders.emplace_back(path, depth + 1);
                }
            }
            ::closedir(dir);
        }
        return std::nullopt;
    }

private:
    const Identity m_wanted;
    QDeadlineTimer m_deadline;
    int m_visited = 0;
};

// The top folder of the mount holding `path`: the highest ancestor still on `device`.
QByteArray MountRootOf(QByteArray folder, quint64 device)
{
    while (folder != "/") {
        // Climbing stops at the first ancestor that is on another device or cannot be examined.
        const QByteArray parent = ParentOf(folder);
        const auto id = Examine(parent, Follow::Links);
        if (!id || id->Device != device)
            break;
        folder = parent;
    }
    return folder;
}

class FileBookmark final : public Bookmark
{
public:
    std::optional<QByteArray> Create(const QString &path) override
    {
        const QByteArray native = QFile::encodeName(path);
        // Relative paths are refused, because Decode accepts only absolute ones.
        if (native.isEmpty() || !native.startsWith('/'))
            return std::nullopt;
        // Links are followed, so the record keeps the path as given but the identity of the file
        // it leads to.
        const auto id = Examine(native, Follow::Links);
        if (!id)
            return std::nullopt;
        return Encode({ native, *id });
    }

    Resolution Resolve(const QByteArray &bytes) override
    {
        const auto record = Decode(bytes);
        if (!record)
            return {};
        bool isFolder = false;
        const auto atPath = Examine(record->Path, Follow::Links, &isFolder);
        // Found where the record says, so the record is not stale.
        if (atPath && !isFolder && atPath->SameFile(record->File))
            return { QFile::decodeName(record->Path), false };
        // Without a birth time an inode number may belong to an unrelated new file: never search then.
        if (!record->File.HasBirthTime())
            return {};
        // Found elsewhere: Stale tells the caller to make a new record for the new path.
        if (const auto found = Find(*record))
            return { QFile::decodeName(*found), true };
        return {};
    }

private:
    static std::optional<QByteArray> Find(const Record &record)
    {
        Search search(record.File);
        // The nearest existing ancestor stands in for a parent folder that was itself renamed or removed.
        QByteArray parent = ParentOf(record.Path);
        // Walks up until a folder exists, stopping at "/".
        while (parent != "/" && !Examine(parent, Follow::Links))
            parent = ParentOf(parent);

        // Step one covers only the parent's own entries, which catches a rename within the same
        // folder.
        if (auto found = search.Under(parent, 1))
            return found;
        const QByteArray mountRoot = MountRootOf(parent, record.File.Device);
        // The user's trash below the data folder, and the per-user trash at the top of the mount,
        // ".Trash-<uid>/files"; both are searched to any depth.
        const QByteArray trashes[] = {
            QFile::encodeName(XdgDirs::DataHome()) + "/Trash/files",
            mountRoot + (mountRoot.endsWith('/') ? "" : "/") + ".Trash-" + QByteArray::number(::getuid()) + "/files",
        };
        for (const QByteArray &trash : trashes) {
            if (auto found = search.Under(trash, 0))
                return found;
        }
        const QByteArray home = QFile::encodeName(XdgDirs::HomeDir());
        // The upward search stops at the home folder for files under it, and at the mount root for
        // anything else.
        const QByteArray top = IsUnder(record.Path, home) ? home : mountRoot;
        // The parent's whole subtree, to any depth.
        if (auto found = search.Under(parent, 0))
            return found;
        QByteArray searched = parent;
        // Climbs one level at a time and searches each ancestor while skipping the child already
        // done. For example, for /home/u/docs/a/x with top /home/u, it searches /home/u/docs/a,
        // then /home/u/docs without a, then /home/u without docs.
        while (searched != top && IsUnder(searched, top) && !search.Exhausted()) {
            const QByteArray above = ParentOf(searched);
            if (auto found = search.Under(above, 0, searched))
                return found;
            searched = above;
        }
        return std::nullopt;
    }
};

// Atomic so that any thread can read the override while a test sets it.
std::atomic<Bookmark *> g_override { nullptr };

}

Bookmark &Bookmark::Shared()
{
    if (Bookmark *fake = g_override.load())
        return *fake;
    // Created on first use; a function-local static is initialised only once, even across threads.
    static FileBookmark real;
    return real;
}

void Bookmark::SetForTesting(Bookmark *bookmark) { g_override.store(bookmark); }
