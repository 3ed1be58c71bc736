#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

namespace AtomicFile {

// Writes `bytes` to a temporary file beside `path` (mode 0600), flushes it to disk and renames it over `path`.
// Returns an error text on failure; the old file is then left as it was.
std::optional<QString> Write(const QString &path, const QByteArray &bytes);

// Write, but where no temporary file can be made beside `path` (a folder the user may write files in but not
// create them), the file itself is truncated and rewritten. Only for files the user asked us to write.
std::optional<QString> WriteWithDirectFallback(const QString &path, const QByteArray &bytes);

// Moves whatever stands at `path` (a file, a folder, a fifo ...) aside as `<path>.unreadable-<UTC stamp>`, so that
// the next save can neither destroy nor trip over it. True when the path is free: moved, or nothing was there.
bool MoveAside(const QString &path);

// Removes what writes cut short left in `folder` (a process killed in the middle of a save): regular files named
// as Write names its temporary files, "<name>.tmp-" and six letters or digits, whose <name> `isOurs` accepts, last
// changed before `before`. Other programs save the same way into shared and synced folders, so nothing of another
// name goes, and nothing in sub-folders. The paths removed.
QStringList RemoveLeftovers(const QString &folder, std::chrono::system_clock::time_point before,
                            const std::function<bool(const QString &name)> &isOurs);

// Writes all of `size` bytes to `fd`, continuing a write that takes only part or is interrupted by a signal. 0,
// or the errno of the write that failed: a short write alone sets none, and the next one says why (EIO for a
// write that takes nothing and gives no reason).
int WriteFully(int fd, const char *data, size_t size);

// Tests stand in for a full disk: the hook sees the path of every write once its temporary file is made, and
// returns an errno value to fail that write with, or 0 to write. An empty function removes the hook.
void SetWriteFailureForTesting(std::function<int(const QString &path)> hook);

}
