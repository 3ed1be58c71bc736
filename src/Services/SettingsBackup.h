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
    // Checks the whole backup first, then replaces the two list files and merges its preferences (nothing is
    // deleted). The error text to show on failure; nothing changes when the backup does not read.
    static std::optional<QString> Import(const QString &path);
    // Starts the relaunch command and posts the quit. The error text when the command cannot start (no quit is
    // posted then).
    static std::optional<QString> Relaunch();

    // A preference of one of the program's seven key families.
    static bool IsBackupKey(const QString &key);
};
