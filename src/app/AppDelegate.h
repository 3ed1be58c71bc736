#pragma once

#include "UI/Palette/CommandPaletteRunner.h"
#include "UI/Palette/PaletteCommand.h"
#include "UI/Panel/PopupPanel.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QTimer>

#include <memory>
#include <mutex>
#include <optional>

class ApplicationMenu;
class PreferencesHost;
class StatusMenuController;
class UpdateService;
class WelcomeWindowController;

class TriggerService;

// The program's life: the launch sequence, the panel and the triggers that show it, the trigger permission
// check with its retries, and quitting. GUI thread only.
class AppDelegate : public QObject
{
    Q_OBJECT
public:
    explicit AppDelegate(QObject *parent = nullptr);
    ~AppDelegate() override;

    // Runs once, on the event loop's first turn.
    void DidFinishLaunching();
    // A session manager's question whether the program may end: always yes, at once. Every list and preference
    // is written when it changes.
    static bool ApplicationShouldTerminate() { return true; }

    // Ends every modal dialog, then the event loop (nested loops included). Code resuming after a modal loop
    // checks IsQuitting() and stops.
    static void QuitApp();
    static bool IsQuitting();
    // After the event loop: stops the clipboard poll, finishes the queued disk work (for at most 2 s) and ends
    // network transfers, so that nothing runs on once the application object is gone.
    static void ShutDown();
    // The X display is gone (any thread may be mid-way, no window can close): marks the program as quitting and
    // saves what ShutDown saves, from wherever the GUI thread is. The caller then ends the process.
    static void ShutDownAfterDisplayLoss();

    void ShowPanelFromHotkey();
    void RestartTriggers();

    // What the launch made, for the owner's checks.
    TriggerService *Triggers() const { return m_triggers.get(); }
    QTimer *AccessibilityRetryTimer() const { return m_retryTimer; }
    bool AccessibilityPromptShown() const { return m_promptShown; }
    bool HasPanel() const;
    PopupPanel *Panel() const { return m_panel; }
    bool LaunchFinished() const { return m_launchFinished; }

    static void ResetQuittingForTesting();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreatePanel();
    void SetupMenu();
    void SetupStatusItem();
    void SetupTriggers();
    void EnsureAccessibilityForMouseTriggers();
    void SubscribeToThemeChanges();
    void SetSectionHooks();
    void SetupNewVersionIndicator();
    void StartUpdateService();
    void ShowWelcomeOnFirstRun();
    void ShowCommandPalette();
    void ShowWelcome();
    void CheckForUpdatesInteractive();
    QList<PaletteCommand> BuildPaletteCommands();
    void ShowPanel(bool centered);
    void ReresolvePanelHitTest();
    bool PanelShouldRedirectClickAt(QPointF point) const;
    void StopRetryTimer();

    std::unique_ptr<PreferencesHost> m_preferences;
    std::unique_ptr<UpdateService> m_updates;
    ApplicationMenu *m_mainMenu = nullptr;
    std::unique_ptr<StatusMenuController> m_statusMenu;
    std::unique_ptr<WelcomeWindowController> m_welcome;
    std::unique_ptr<TriggerService> m_triggers;
    QPointer<PopupPanel> m_panel;
    std::unique_ptr<CommandPaletteRunner> m_palette;
    // The panel's frame while it is visible, for the tap's thread.
    mutable std::mutex m_panelFrameMutex;
    std::optional<QRectF> m_panelFrame;
    QPointer<QTimer> m_retryTimer;
    bool m_promptShown = false;
    bool m_launchFinished = false;
};
