#pragma once

#include "UI/Widgets/KeptWindow.h"

#include <QObject>

#include <functional>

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
    bool Centered = false;

    QPushButton *FeedbackButton = nullptr;
    QPushButton *PreferencesButton = nullptr;
    QPushButton *CloseButton = nullptr;

    void ShowAndFocus();

    // The first launch: stores that the welcome was shown, then runs `showWelcome`. Nothing on later launches.
    static void ShowOnFirstLaunch(const std::function<void()> &showWelcome);

private:
    WelcomeWindow *m_window;
};
