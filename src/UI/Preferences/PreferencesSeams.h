#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

class QDialog;

// Every platform call and every dialog of the preferences window, so that tests can stand in for them and
// nothing blocks offscreen. Real() gives the program's own.
struct PreferencesSeams
{
    // The mouse triggers can work (an X11 session with XInput 2.2 and XTest).
    std::function<bool()> IsTrusted;
    // Explains how to get the mouse triggers working.
    std::function<void()> OpenAccessibilitySettings;
    // Starting at login.
    std::function<bool()> LoginItemEnabled;
    // Registers (true) or removes (false) the login item; false on failure.
    std::function<bool(bool)> SetLoginItemEnabled;
    // Shows a modeless dialog (colours, fonts).
    std::function<void(QDialog *)> ShowDialog;
    std::function<void(const QUrl &)> OpenUrl;
    // Looks up a web page's title for naming a new website; `done` runs once, on the GUI thread (or before
    // the call returns), with the title or none.
    std::function<void(const QString &url, std::function<void(std::optional<QString>)> done)> FetchPageTitle;
    // Starts the program again after an import and quits; the error text when it cannot start.
    std::function<std::optional<QString>()> Relaunch;

    static PreferencesSeams Real();
};
