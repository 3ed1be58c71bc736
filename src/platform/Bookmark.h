#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// File bookmarks: a record that finds a file again after it was renamed or moved on the same file system
// (including into the trash). Any thread.
class Bookmark
{
public:
    struct Resolution
    {
        // None when the file cannot be found.
        std::optional<QString> Path;
        // The file is no longer where the record says: make a new record.
        bool Stale = false;
    };

    virtual ~Bookmark() = default;

    // The record of the file at `path`; none when it cannot be examined.
    virtual std::optional<QByteArray> Create(const QString &path) = 0;
    // Finds the recorded file. Bytes that are not our record resolve to nothing.
    virtual Resolution Resolve(const QByteArray &record) = 0;

    static Bookmark &Shared();
    // Replaces the shared service (tests); nullptr restores the real one. The caller keeps ownership.
    static void SetForTesting(Bookmark *bookmark);
};
