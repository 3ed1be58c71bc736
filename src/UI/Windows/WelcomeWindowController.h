#pragma once

#include "UI/Widgets/KeptWindow.h"

#include <QObject>

#include <functional>

class QLabel;
class QPushButton;

// The welcome window; closing it only hides it.
class WelcomeWindow : public KeptWindow
{
    Q_OBJECT
public:
    static constexpr int Width = 520;
    static constexpr int Height = 362;

    WelcomeWindow();
};

// Introduces the program on its first run: how to call up the panel, what the mouse triggers need and where the
// program lives. Made once and kept; the window is centred on its first show only. GUI thread only.
class WelcomeWindowController : public QObject
{
    Q_OBJECT
public:
    explicit WelcomeWindowController(QObject *parent = nullptr);
    ~WelcomeWindowController() override;

    WelcomeWindow *Window() const { return m_window; }

    // Run by "Open Preferences"; set by the shell.
    std::function<void()> PreferencesRequested;
    // Whether the tray shows the program's icon; asked at every show, as a tray may come later. Unset: it does.
    std::function<bool()> TrayShown;
    bool Centered = false;

    QPushButton *FeedbackButton = nullptr;
    QPushButton *PreferencesButton = nullptr;
    QPushButton *CloseButton = nullptr;

    // Picks the note on where the program lives by TrayShown, then shows the window.
    void ShowAndFocus();

    // Where the program lives: the tray icon, or where its menu's commands are without a tray.
    static inline const QString TrayNote = QStringLiteral(
        "Tavrenk runs in the background. While it's running, this icon is shown in your desktop's system tray. Click "
        "it to open the Tavrenk menu.");
    static inline const QString NoTrayNote = QStringLiteral(
        "Tavrenk runs in the background. Your desktop shows no system tray: open Preferences with the gear button in "
        "the panel, and quit Tavrenk with Ctrl+Q in this window or in Preferences.");

    // The first launch: stores that the welcome was shown, then runs `showWelcome`. Nothing on later launches.
    static void ShowOnFirstLaunch(const std::function<void()> &showWelcome);

private:
    WelcomeWindow *m_window;
    QLabel *m_trayNote = nullptr;
};
