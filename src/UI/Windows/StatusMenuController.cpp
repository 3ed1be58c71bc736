/*
 * Builds the tray menu, hands it to the status item, and keeps the item's icon and title in step
 * with the countdown timer and any pending update. Each timer change or tick recomputes a
 * StatusTitle. A reported update shows a menu entry and a badge until ClearUpdateIndicator hides
 * them again. Update callbacks are posted to the main thread and check a guarded pointer before
 * they touch this object.
 */
#include "UI/Windows/StatusMenuController.h"

#include "Services/CountdownTimerService.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "Services/UpdateService.h"
#include "Services/WebRequests.h"
#include "UI/Widgets/AppArtwork.h"
#include "UI/Windows/ApplicationMenu.h"
#include "UI/Windows/UpdateDialog.h"
#include "platform/MainThread.h"
#include "platform/StatusItem.h"
#include "platform/Workspace.h"

#include <QMenu>
#include <QPointer>
#include <QUrl>

StatusMenuController::StatusMenuController(std::unique_ptr<StatusItem> item, Commands commands, QObject *parent)
    : QObject(parent)
    , m_commands(std::move(commands))
    , m_menu(std::make_unique<QMenu>())
    , m_item(std::move(item))
{
    m_menu->setTitle(QStringLiteral("Tavrenk"));
    m_menu->setObjectName(QStringLiteral("statusMenu"));

    // The entry opens the dialog for the pending version; with none pending, a click does nothing.
    UpdateMenuItem = AddItem(QStringLiteral("Download and Install Latest Version"), [this] {
        if (PendingUpdate)
            OpenUpdateDialog(*PendingUpdate);
    });
    // The update entry, its separator and the accessibility warning start hidden;
    // ShowUpdateAvailable and RefreshAccessibilityWarning show them.
    UpdateMenuItem->setVisible(false);
    UpdateMenuSeparator = m_menu->addSeparator();
    UpdateMenuSeparator->setVisible(false);
    AddItem(QStringLiteral("Show Panel at Cursor"), m_commands.ShowPanelAtCursor);
    AddItem(QStringLiteral("Actions"), m_commands.ShowCommandPalette);
    AccessibilityWarningItem = AddItem(QStringLiteral("⚠️ Mouse triggers need an X11 session"),
                                       &TriggerService::OpenAccessibilitySettings);
    AccessibilityWarningItem->setVisible(false);
    m_menu->addSeparator();
    AddItem(QStringLiteral("Preferences"), m_commands.ShowPreferences, QKeySequence(Qt::CTRL | Qt::Key_Comma));
    AddItem(QStringLiteral("Check for Updates"), m_commands.CheckForUpdates);
    m_menu->addSeparator();
    AddItem(QStringLiteral("Show Welcome Screen"), m_commands.ShowWelcome);
    AddItem(QStringLiteral("Visit Product Website"),
            [] { Workspace::Shared().OpenUrl(QUrl(WebRequests::ProductWebPage())); });
    AddItem(QStringLiteral("Give Feedback"), [] { Workspace::Shared().OpenUrl(QUrl(WebRequests::FeedbackPage())); });
    AddItem(QStringLiteral("About Tavrenk"), m_commands.ShowAbout);
    AddItem(QStringLiteral("Quit Tavrenk"), m_commands.QuitApp, QKeySequence(Qt::CTRL | Qt::Key_Q));

    // Each opening of the menu retries the tap and refreshes the warning, so the warning reflects
    // the moment the menu opens.
    connect(m_menu.get(), &QMenu::aboutToShow, this, &StatusMenuController::MenuWillOpen);
    m_item->SetMenu(m_menu.get());

    const CountdownTimerService *timer = &CountdownTimerService::Shared();
    connect(timer, &CountdownTimerService::Changed, this, &StatusMenuController::UpdateTimerStatusTitle);
    connect(timer, &CountdownTimerService::Ticked, this, &StatusMenuController::UpdateTimerStatusTitle);
    // Sets the first icon and title right away instead of waiting for the timer's first signal.
    UpdateTimerStatusTitle();
}

StatusMenuController::~StatusMenuController()
{
    // The item goes first: it must not point at a deleted menu.
    m_item.reset();
}

QAction *StatusMenuController::AddItem(const QString &title, std::function<void()> command,
                                       const QKeySequence &shortcut)
{
    QAction *action = m_menu->addAction(title);
    // Shown beside the item only: these keys act in the program's windows, not in the menu.
    action->setShortcut(shortcut);
    action->setShortcutContext(Qt::WidgetShortcut);
    ApplicationMenu::Bind(action, std::move(command));
    return action;
}

void StatusMenuController::UpdateTimerStatusTitle()
{
    const CountdownTimerService &timer = CountdownTimerService::Shared();
    const int state = timer.State();
    // Only a running or paused timer passes its remaining time and text; any other state passes
    // zero and an empty string.
    const bool counting = state == CountdownTimerService::Running || state == CountdownTimerService::Paused;
    const StatusTitle title = StatusTitle::Compute(
        Settings::TimerHideMenuCountdown(), state, counting ? timer.Remaining() : std::chrono::milliseconds(0),
        counting ? timer.RemainingDisplay() : QString(), PendingUpdate.has_value());
    // Each new icon is a message to the tray host: draw only when the badge changes.
    if (!m_iconShown || !title.SameBadge(m_title)) {
        // m_iconShown makes the first call set an icon even when its badge equals that of the
        // default-constructed m_title.
        m_item->SetIcon(AppArtwork::StatusIcon(title));
        m_iconShown = true;
    }
    // The title is sent only when its text or position changed; m_title is stored afterwards, so
    // the next call compares against what is shown now.
    if (title.Title != m_title.Title || title.ImagePosition != m_title.ImagePosition)
        m_item->SetTitle(title.Title, title.ImagePosition);
    m_title = title;
}

void StatusMenuController::MenuWillOpen()
{
    // Triggers is optional: without the callback, or when it returns null, the retry is skipped
    // and the warning stays hidden.
    if (TriggerService *triggers = m_commands.Triggers ? m_commands.Triggers() : nullptr)
        triggers->RetryTap();
    RefreshAccessibilityWarning();
}

void StatusMenuController::RefreshAccessibilityWarning()
{
    TriggerService *triggers = m_commands.Triggers ? m_commands.Triggers() : nullptr;
    AccessibilityWarningItem->setVisible(triggers && triggers->MouseTriggersWanted() && !triggers->HasTap());
}

void StatusMenuController::SetupNewVersionIndicator(UpdateService &updates)
{
    updates.SetUpdateAvailable(NewVersionCallback());
}

std::function<void(const Version &)> StatusMenuController::NewVersionCallback()
{
    // The guarded pointer is captured by value and tested only after the post to the main thread,
    // so a version reported after this controller is deleted is dropped.
    const QPointer<StatusMenuController> self(this);
    return [self](const Version &version) {
        MainThread::Post([self, version] {
            if (self)
                self->ShowUpdateAvailable(version);
        });
    };
}

void StatusMenuController::CheckForUpdatesInteractive(UpdateService &updates)
{
    const QPointer<StatusMenuController> self(this);
    // The same guard as in NewVersionCallback, but a reported version opens the dialog directly
    // instead of only marking the menu.
    updates.CheckNow([self](const Version &version) {
        MainThread::Post([self, version] {
            if (self)
                self->OpenUpdateDialog(version);
        });
    });
}

void StatusMenuController::ShowUpdateAvailable(const Version &version)
{
    // A newer report replaces the pending version; with the countdown hidden or idle, the
    // recomputed title becomes the update notice with a dot badge.
    PendingUpdate = version;
    UpdateMenuItem->setVisible(true);
    UpdateMenuSeparator->setVisible(true);
    UpdateTimerStatusTitle();
}

void StatusMenuController::OpenUpdateDialog(const Version &version)
{
    // An injected OpenUpdateDialog command takes over completely, and the built-in dialog's
    // callback that clears the indicator is then not installed.
    if (m_commands.OpenUpdateDialog) {
        m_commands.OpenUpdateDialog(version);
        return;
    }
    const QPointer<StatusMenuController> self(this);
    // The indicator clears when the dialog invokes this callback, and only if this controller
    // still exists.
    UpdateDialog::Show(version, [self] {
        if (self)
            self->ClearUpdateIndicator();
    });
}

void StatusMenuController::ClearUpdateIndicator()
{
    PendingUpdate.reset();
    UpdateMenuItem->setVisible(false);
    UpdateMenuSeparator->setVisible(false);
    // Recomputing drops the dot badge and the notice, or hands the title back to the countdown.
    UpdateTimerStatusTitle();
}
