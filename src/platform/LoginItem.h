#pragma once

#include <QString>

#include <optional>

// Starting the program at login, as an XDG autostart entry ("$XDG_CONFIG_HOME/autostart/tavrenk.desktop").
// Main thread only.
namespace LoginItem {

// Where the entry lives; the folder may not exist.
QString EntryPath();

// The entry exists and neither hides itself ("Hidden=true") nor is switched off by the GNOME session
// ("X-GNOME-Autostart-enabled=false").
bool IsEnabled();

// Writes the entry (atomically, creating its folder) to start the program at `executablePath`, an absolute
// path, while that file exists (TryExec), after the desktop's panel and tray. False when the folder or file cannot
// be written or the path cannot be written as an Exec value.
bool Register(const QString &executablePath);

// Removes the entry; an entry that is already gone counts as success.
bool Unregister();

// The Exec value for the path: double-quoted with the Desktop Entry escapes. None for a path holding a control
// character, which no Exec line can carry.
std::optional<QString> QuotedExec(const QString &executablePath);

}
