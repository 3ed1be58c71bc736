#pragma once

#include "Services/Version.h"
#include "UI/Widgets/StatusTitle.h"

#include <QKeySequence>
#include <QObject>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class StatusItem;
class TriggerService;
class UpdateService;

// The status item and its menu, the countdown or new-version title, and the new-version indicator. The shell
// hands in its commands as plain callbacks; an empty callback makes its item do nothing. GUI thread only, except
// where said.
class StatusMenuController : public QObject
{
    Q_OBJECT
public:
    struct Commands
    {
        // The interactive update check ("Check for Updates").
        std::function<void()> CheckForUpdates;
        // Shows the panel at the pointer; empty while there is no panel.
        std::function<void()> ShowPanelAtCursor;
        std::function<void()> ShowCommandPalette;
        std::function<void()> ShowPreferences;
        std::function<void()> ShowWelcome;
        std::function<void()> ShowAbout;
        std::function<void()> QuitApp;
        // The trigger service, or none.
        std::function<TriggerService *()> Triggers;
        // Opens the update dialog for a version; the default shows UpdateDialog with ClearUpdateIndicator as its
        // dismiss callback.
        std::function<void(const Version &)> OpenUpdateDialog;
    };

    // Builds the menu, attaches it to `item` and follows the countdown.
    StatusMenuController(std::unique_ptr<StatusItem> item, Commands commands, QObject *parent = nullptr);
    ~StatusMenuController() override;

    QMenu *Menu() const { return m_menu.get(); }
    StatusItem *Item() const { return m_item.get(); }

    QAction *UpdateMenuItem = nullptr;
    QAction *UpdateMenuSeparator = nullptr;
    QAction *AccessibilityWarningItem = nullptr;
    std::optional<Version> PendingUpdate;

    // The title, image position and badge now shown.
    const StatusTitle &Title() const { return m_title; }
    void UpdateTimerStatusTitle();

    // Run as the menu opens: retries the tap, then shows the warning only while mouse triggers are wanted and
    // the tap is missing.
    void MenuWillOpen();
    // The warning item without a retry (after the triggers restarted: a tray host may draw the menu before it
    // announces the opening).
    void RefreshAccessibilityWarning();

    // Hands the background check NewVersionCallback.
    void SetupNewVersionIndicator(UpdateService &updates);
    // Any thread: posts ShowUpdateAvailable to the main thread, unless the controller is gone by then.
    std::function<void(const Version &)> NewVersionCallback();
    void CheckForUpdatesInteractive(UpdateService &updates);
    void ShowUpdateAvailable(const Version &version);
    void OpenUpdateDialog(const Version &version);
    void ClearUpdateIndicator();

private:
    QAction *AddItem(const QString &title, std::function<void()> command, const QKeySequence &shortcut = {});

    Commands m_commands;
    std::unique_ptr<QMenu> m_menu;
    std::unique_ptr<StatusItem> m_item;
    StatusTitle m_title;
    bool m_iconShown = false;
};
