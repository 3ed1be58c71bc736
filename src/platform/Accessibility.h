#pragma once

#include <QUrl>

// Whether this session lets the program watch the mouse globally, and where the user learns what it needs.
class Accessibility
{
public:
    virtual ~Accessibility() = default;

    // True in an X11 session (not Wayland) whose display has the XTest and XInput 2.2 extensions. Answered once.
    virtual bool IsProcessTrusted() = 0;
    // Opens the installed README at its section on the mouse triggers.
    virtual void OpenSettings();

    // file:///<executable folder>/README.md#mouse-triggers
    static QUrl SettingsUrl();

    // The answer set for testing, else the desktop's, else untrusted.
    static Accessibility &Shared();
    // The desktop's answer, made on first use; given once at start-up.
    static void SetDesktop(Accessibility &(*desktop)());
    // Replaces the shared answer (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(Accessibility *accessibility);
};
