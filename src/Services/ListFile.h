#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The one writer and reader of the list files. Writes are atomic and serialized per path (the clipboard
// history saves from pool threads). A file that exists but could not be read is moved aside before the next
// write replaces it, so its entries are never destroyed. Any thread.
class ListFile
{
public:
    // The file's bytes; none when there is no file (a folder of that name counts as none) or it cannot be read,
    // which marks it unreadable.
    static std::optional<QByteArray> Read(const QString &path);
    // The file exists but does not hold a list: keep it before the next write.
    static void MarkUnreadable(const QString &path);

    // Replaces the file atomically; the error text on failure. A held path is left alone (success).
    static std::optional<QString> Write(const QString &path, const QByteArray &bytes);

    // Writes the file even when held, then holds it: it carries an import that the next start must read, and
    // stale caches must not overwrite it for the rest of the run.
    static std::optional<QString> WriteAndHold(const QString &path, const QByteArray &bytes);
    static void Hold(const QString &path);

    static void ResetForTesting();
};
