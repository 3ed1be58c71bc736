#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QAction;
class QWidget;

// The application menu's commands as window shortcuts. Linux has no global menu bar, so the actions are made
// once and added to each of the program's windows, where Ctrl+, Ctrl+Q and Ctrl+Shift+A reach them while that
// window is active. The text widgets bring their own editing commands. GUI thread only.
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

    // The newest menu becomes the one Attach uses.
    explicit ApplicationMenu(Commands commands, QObject *parent = nullptr);
    ~ApplicationMenu() override;

    QAction *const AboutItem;
    QAction *const CheckForUpdatesItem;
    QAction *const ActionsItem;
    QAction *const PreferencesItem;
    QAction *const QuitItem;

    // In menu order.
    QList<QAction *> Items() const;
    void AttachTo(QWidget *window) const;

    // Adds the current menu's actions to `window`; nothing when no menu exists (yet).
    static void Attach(QWidget *window);
    static ApplicationMenu *Current();
    // Runs `command` when `action` triggers; an empty command makes the item do nothing.
    static void Bind(QAction *action, std::function<void()> command);

private:
    QAction *MakeItem(const QString &title, const QKeySequence &shortcut, std::function<void()> command);
};
