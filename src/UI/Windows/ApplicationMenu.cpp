/*
 * Creates the five application-menu actions, each with its window shortcut and its command run on
 * trigger, and registers them as the actions every adopted window carries. The last menu built
 * becomes Current().
 */
#include "UI/Windows/ApplicationMenu.h"

#include "UI/Widgets/OwnWindows.h"

#include <QAction>

namespace {

QPointer<ApplicationMenu> &CurrentMenu()
{
    static QPointer<ApplicationMenu> menu;
    return menu;
}

}

ApplicationMenu::ApplicationMenu(Commands commands, QObject *parent)
    : QObject(parent)
    , AboutItem(MakeItem(QStringLiteral("About Tavrenk"), {}, std::move(commands.ShowAbout)))
    , CheckForUpdatesItem(MakeItem(QStringLiteral("Check for Updates…"), {}, std::move(commands.CheckForUpdates)))
    , ActionsItem(MakeItem(QStringLiteral("Actions…"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                           std::move(commands.ShowCommandPalette)))
    , PreferencesItem(MakeItem(QStringLiteral("Preferences…"), QKeySequence(Qt::CTRL | Qt::Key_Comma),
                               std::move(commands.ShowPreferences)))
    , QuitItem(
          MakeItem(QStringLiteral("Quit Tavrenk"), QKeySequence(Qt::CTRL | Qt::Key_Q), std::move(commands.QuitApp)))
{
    // Each new menu replaces the previous one both as current and as the shared set, so windows
    // adopted earlier also receive these actions.
    CurrentMenu() = this;
    OwnWindows::SetSharedActions(Items());
}

ApplicationMenu::~ApplicationMenu() = default;

QAction *ApplicationMenu::MakeItem(const QString &title, const QKeySequence &shortcut, std::function<void()> command)
{
    auto *action = new QAction(title, this);
    action->setShortcut(shortcut);
    // With a window context, the keys act only while a window that carries the action is active.
    action->setShortcutContext(Qt::WindowShortcut);
    Bind(action, std::move(command));
    return action;
}

void ApplicationMenu::Bind(QAction *action, std::function<void()> command)
{
    // The lambda owns the moved command and lives as long as the action does; an empty command is
    // skipped instead of being called.
    connect(action, &QAction::triggered, action, [command = std::move(command)] {
        if (command)
            command();
    });
}

QList<QAction *> ApplicationMenu::Items() const
{
    return { AboutItem, CheckForUpdatesItem, ActionsItem, PreferencesItem, QuitItem };
}

ApplicationMenu *ApplicationMenu::Current() { return CurrentMenu(); }
