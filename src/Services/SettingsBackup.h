#pragma once

#include <QString>

#include <optional>

// Copies the preferences, the snippets and the pinned files into one property-list file and back. The clipboard
// history is never part of it. After an import the program relaunches to take everything in. Main thread only.
class SettingsBackup
{
public:
    // The file name proposed to the user.
    static constexpr const char *ProposedFileName = "Tavrenk Settings.plist";

    // Writes the backup file at `path`; the error text to show on failure.
    static std::optional<QString> Export(const QString &path);
    // Checks the whole backup first, then replaces the two list files (a list absent or empty in the backup leaves
    // its file alone) and merges its preferences (nothing is deleted). Only a whole import holds the list files
    // against the stores' stale caches until the relaunch. The error text to show on failure: nothing changes when
    // the backup does not read; a failure after a list file was replaced says which lists were imported. A failure
    // about a folder gives that folder in `failurePath` (the text then speaks of "the folder below").
    static std::optional<QString> Import(const QString &path, QString *failurePath = nullptr);
    // Starts the relaunch command and posts the quit. The error text when the command cannot start (no quit is
    // posted then, and the program goes on saving to the imported list files).
    static std::optional<QString> Relaunch();

    // A preference of one of the program's seven key families.
    static bool IsBackupKey(const QString &key);
};
