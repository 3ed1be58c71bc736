#pragma once

#include <QUrl>

#include <functional>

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

    static PreferencesSeams Real();
};
