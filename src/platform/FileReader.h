#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Reads a whole file that the program keeps or was handed, without ever waiting on it: the file is opened
// non-blocking, so a fifo, a device or a folder in its place cannot hold the caller, and only a regular file of
// at most `maxBytes` is read. Any thread.
namespace FileReader {

enum class Outcome {
    Read, // Bytes holds the whole file.
    Missing, // Nothing at the path (a dangling link counts as nothing).
    Unreadable, // Something is there but cannot be read as a file of its kind: keep it, never overwrite it.
};

struct Result
{
    Outcome Status = Outcome::Missing;
    QByteArray Bytes;
    // Why the file is unreadable, for the log; empty otherwise.
    QString Error;
    // It holds more than the cap: Unreadable, or with Oversize::ReadHead, Read as far as the cap.
    bool TooLarge = false;
};

// What a regular file larger than the cap gives.
enum class Oversize {
    Unreadable,
    // Its first `maxBytes` bytes: for files whose start is worth having on its own.
    ReadHead,
};

// The caps of the kinds of file the program reads.
inline constexpr qint64 PreferencesCap = 16 * 1024 * 1024;
inline constexpr qint64 SettingsBackupCap = 64 * 1024 * 1024;
inline constexpr qint64 ListFileCap = 64 * 1024 * 1024;
// Twice what the history ever writes (ClipboardHistoryService::FileBudget); its reader takes the head of a larger one.
inline constexpr qint64 ClipboardHistoryCap = 128 * 1024 * 1024;
inline constexpr qint64 DesktopEntryCap = 64 * 1024;
// Clipboard pictures and cached site icons.
inline constexpr qint64 PictureCap = 256 * 1024 * 1024;

Result Read(const QString &path, qint64 maxBytes, Oversize oversize = Oversize::Unreadable);

// Tests run as root, where no mode bit denies a read: the hook sees every path before it is opened and returns
// an errno value to fail that open with, or 0 to open it. An empty function removes the hook.
void SetOpenFailureForTesting(std::function<int(const QString &path)> hook);

}
