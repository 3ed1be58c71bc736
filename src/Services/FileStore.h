#pragma once

#include "Services/FileEntry.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

// The pinned files of the Files section, kept in "files.json". Every entry carries its last path and a bookmark,
// so a file that was renamed or moved is found again. Load hands out the cached list itself. The list and every
// entry field change on the main thread only; workers get copies of the fields they read.
class FileStore
{
public:
    // The cached list (never null); the first call reads the file.
    static std::shared_ptr<FileEntryList> Load();
    // The list becomes the cache, the Files section is bumped, then the file is rewritten. A failed write is
    // reported through StorageFailures.
    static void Save(std::shared_ptr<FileEntryList> list);

    // The bookmark of a file URL as standard base64 text; none when the file cannot be examined.
    static std::optional<QString> CreateBookmark(const QUrl &fileUrl);

    // Finds the entry's file in the background, then on the main thread opens it, or marks the entry missing
    // and offers its removal. Returns at once.
    static void OpenEntry(const std::shared_ptr<FileEntry> &entry);

    // At launch: checks every entry in the background and marks those whose file cannot be found. Returns at
    // once; an empty list starts no work.
    static void ValidateInBackground();

    // The file's path; throws StorageError when the storage folder cannot be made.
    static QString FilePath();

    // Drops the cache and bumps the section, so the list is read again from the file.
    static void Reload();

    // Writes the list again when its last save failed (quitting).
    static void SaveIfUnsaved();

    static void ResetForTesting();

private:
    // What a worker may read of an entry: copies made on the main thread.
    struct Snapshot
    {
        std::shared_ptr<FileEntry> Entry;
        QString LastPath;
        QString Bookmark;
    };
    static Snapshot SnapshotOf(const std::shared_ptr<FileEntry> &entry);

    // Worker: the entry's file URL, or none; posts a refresh when the file has moved.
    static std::optional<QUrl> Resolve(const Snapshot &entry);
    // Posts to the main thread: the entry follows its file to `newPath` and the list is saved.
    static void RefreshEntry(const std::shared_ptr<FileEntry> &entry, const QUrl &url, const QString &newPath);
    // Main thread: the missing-file alert.
    static void OfferRemoval(const std::shared_ptr<FileEntry> &entry);
};
