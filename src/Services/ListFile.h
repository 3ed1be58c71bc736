#pragma once

#include "platform/FileReader.h"

#include <QByteArray>
#include <QString>

#include <optional>

// The one writer and reader of the list files. Writes are atomic and serialized per path (the clipboard
// history saves from pool threads). A file that exists but could not be read is moved aside before the next
// write replaces it, so its entries are never destroyed, and no write makes a file larger than its reader takes:
// the next start would refuse it. Any thread.
class ListFile
{
public:
    // The file's bytes; none when there is no file, or when it cannot be read (anything but a regular file, or
    // one larger than `maxBytes`), which marks it unreadable.
    static std::optional<QByteArray> Read(const QString &path, qint64 maxBytes);
    // The file exists but does not hold a list: keep it before the next write.
    static void MarkUnreadable(const QString &path);

    // The history's reader: a file larger than `maxBytes` gives its first `maxBytes` bytes, its newest entries,
    // with Cut set, rather than none. Anything else as Read.
    struct Head
    {
        QByteArray Bytes;
        bool Cut = false;
    };
    static std::optional<Head> ReadHead(const QString &path, qint64 maxBytes);

    // Replaces the file atomically; the error text on failure, also when `bytes` are more than `readCap`, the cap
    // its reader applies. A held path is left alone (success).
    static std::optional<QString> Write(const QString &path, const QByteArray &bytes,
                                        qint64 readCap = FileReader::ListFileCap);

    // Writes the file even when held (an import replacing an earlier one).
    static std::optional<QString> WriteEvenIfHeld(const QString &path, const QByteArray &bytes,
                                                  qint64 readCap = FileReader::ListFileCap);
    // A held file carries an import that the next start must read: stale caches must not overwrite it.
    static void Hold(const QString &path);
    // Later writes reach the file again.
    static void Release(const QString &path);

    static void ResetForTesting();
};
