#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;

// The application menu's commands as window shortcuts. Linux has no global menu bar, so the actions are made
// once and every window of ours carries them (OwnWindows), where Ctrl+, Ctrl+Q and Ctrl+Shift+A reach them while
// that window is active. The text widgets bring their own editing commands. GUI thread only.
class ApplicationMenu : public QObject
{
    Q_OBJECT
public:
    struct Commands
    {
        std::function<void()> ShowAbout;
        std::function<void()> CheckForUpdates;
        std::function<void()> ShowCommandPalette;
        std::function<void()> ShowPreferences;
        std::function<void()> QuitApp;
    };

    // The newest menu's actions are the ones every window carries.
    explicit ApplicationMenu(Commands commands, QObject *parent = nullptr);
    ~ApplicationMenu() override;

    QAction *const AboutItem;
    QAction *const CheckForUpdatesItem;
    QAction *const ActionsItem;
    QAction *const PreferencesItem;
    QAction *const QuitItem;

    // In menu order.
    QList<QAction *> Items() const;

    static ApplicationMenu *Current();
    // Runs `command` when `action` triggers; an empty command makes the item do nothing.
    static void Bind(QAction *action, std::function<void()> command);

private:
    QAction *MakeItem(const QString &title, const QKeySequence &shortcut, std::function<void()> command);
};
