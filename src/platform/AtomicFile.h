#pragma once

#include <QByteArray>
#include <QString>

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

}
