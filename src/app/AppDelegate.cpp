#include "app/AppDelegate.h"

#include "Services/AppQuit.h"
#include "Services/ClipboardHistoryService.h"
#include "Services/FileStore.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "Services/StorageFailures.h"
#include "Services/TriggerService.h"
#include "Services/UpdateService.h"
#include "UI/Palette/PaletteCommands.h"
#include "UI/Panel/PanelPlacement.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Widgets/AppArtwork.h"
#include "UI/Windows/AboutWindow.h"
#include "UI/Windows/ApplicationMenu.h"
#include "UI/Windows/StatusMenuController.h"
#include "UI/Windows/WelcomeWindowController.h"
#include "platform/DialogService.h"
#include "platform/NetworkPool.h"
#include "platform/StatusItem.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_quitting { false };

constexpr int AccessibilityRetryMs = 2000;
// The panel's first show is prepared once the launch's own work is done: the panel rebuilds its sections 0.4 s
// after start, a section per turn of the event loop, and the clipboard history loads meanwhile.
constexpr int PrepareFirstShowAfterMs = 1000;
constexpr std::chrono::milliseconds ShutdownDiskBound { 2000 };

}

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_preferences(std::make_unique<PreferencesHost>())
    , m_updates(std::make_unique<UpdateService>())
{
    m_preferences->RestartTriggers = [this] { RestartTriggers(); };
    AppQuit::SetHandler(&AppDelegate::QuitApp);
}

AppDelegate::~AppDelegate()
{
    AppQuit::SetHandler({});
    // The menus and the welcome window call back into this delegate; the update loop's thread is joined here.
    m_statusMenu.reset();
    m_welcome.reset();
    delete m_mainMenu;
    m_updates.reset();
    // The hooks capture this delegate.
    PanelSections::OpenPreferences = nullptr;
    PanelSections::SaveAsSnippet = nullptr;
    PanelSections::EditWebsite = nullptr;
    PanelSections::ReleasePanelGrab = nullptr;
    delete m_retryTimer.data();
    if (m_triggers)
        m_triggers->Dispose();
    m_triggers.reset();
    if (m_preferences) {
        m_preferences->ShowPanelPreviewNear = nullptr;
        m_preferences->HidePanelAnimated = nullptr;
        m_preferences->HidePanelNow = nullptr;
    }
    if (m_panel) {
        // The panel's own destructor still sends it events (hide, leave), when it is a PopupPanel no longer.
        m_panel->removeEventFilter(this);
        delete m_panel.data();
    }
}

void AppDelegate::DidFinishLaunching()
{
    if (m_launchFinished || IsQuitting())
        return;
    m_launchFinished = true;
    // Alerts without an icon of their own show the application's.
    QApplication::setWindowIcon(AppArtwork::ApplicationIcon());
    ClipboardHistoryService::Shared().Start();
    FileStore::ValidateInBackground();
    CreatePanel();
    SetupMenu();
    SetupStatusItem();
    SetupTriggers();
    // The permission alert runs a modal loop; a quit during it ends the launch here.
    if (IsQuitting())
        return;
    SubscribeToThemeChanges();
    SetSectionHooks();
    SetupNewVersionIndicator();
    StartUpdateService();
    ShowWelcomeOnFirstRun();
    QTimer::singleShot(PrepareFirstShowAfterMs, m_panel, [panel = m_panel] { panel->PrepareFirstShow(); });
}

void AppDelegate::QuitApp()
{
    g_quitting = true;
    // Modal dialogs stand in for sheets: each is ended before the program goes.
    for (QWidget *window : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(window);
        if (dialog && dialog->isVisible() && dialog->isModal())
            dialog->reject();
    }
    // exit() rather than quit(): it also ends nested loops, and no window can veto it.
    QCoreApplication::exit(0);
}

bool AppDelegate::IsQuitting() { return g_quitting; }

void AppDelegate::ResetQuittingForTesting() { g_quitting = false; }

void AppDelegate::ShutDown()
{
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    history.Dispose();
    history.FinishBeforeQuit(ShutdownDiskBound);
    // What a full disk kept from the files gets one more try: space may have come back since.
    SnippetStore::SaveIfUnsaved();
    FileStore::SaveIfUnsaved();
    Settings::SaveIfUnsaved();
    StorageFailures::LogUnsavedAtQuit();
    // Transfers end within about 100 ms; completions arriving after this are dropped.
    NetworkPool::Shutdown();
}

void AppDelegate::ShutDownAfterDisplayLoss()
{
    g_quitting = true;
    ShutDown();
}

void AppDelegate::SetupTriggers()
{
    m_triggers = std::make_unique<TriggerService>();
    m_triggers->OnTrigger = [this] {
        if (HasPanel())
            ShowPanel(false);
    };
    m_triggers->OnRelease = [this] {
        if (HasPanel())
            ReresolvePanelHitTest();
    };
    // Asked on the tap's thread; the panel is made before the triggers start and outlives them.
    m_triggers->ShouldRedirect = [this](QPointF point) { return PanelShouldRedirectClickAt(point); };
    m_triggers->OnHotkey = [this] { ShowPanelFromHotkey(); };
    m_triggers->Start();
    EnsureAccessibilityForMouseTriggers();
}

void AppDelegate::ShowPanelFromHotkey()
{
    if (Settings::HotkeyShowsActions()) {
        ShowCommandPalette();
        return;
    }
    if (HasPanel())
        ShowPanel(!Settings::HotkeyShowsAtCursor());
}

void AppDelegate::RestartTriggers()
{
    if (m_triggers) {
        m_triggers->Stop();
        m_triggers->Start();
    }
    EnsureAccessibilityForMouseTriggers();
    if (m_statusMenu)
        m_statusMenu->RefreshAccessibilityWarning();
}

void AppDelegate::EnsureAccessibilityForMouseTriggers()
{
    if (!m_triggers || !m_triggers->MouseTriggersWanted() || m_triggers->HasTap()) {
        StopRetryTimer();
        return;
    }
    TriggerService *service = m_triggers.get();
    if (!TriggerService::AXIsProcessTrusted() && !m_promptShown) {
        m_promptShown = true;
        DialogService::Alert alert;
        alert.Style = DialogService::AlertStyle::Informational;
        alert.Message = QStringLiteral("Tavrenk needs an X11 session for its triggers");
        alert.InformativeText = QStringLiteral(
            "The long right-click and mouse-button triggers listen for mouse events, which Linux only allows in an "
            "X11 session with the XInput 2 and XTest extensions.\n\nLog in with an X11 session (often called "
            "“Xorg” at the login screen) and start Tavrenk again — the triggers then work without further set-up. "
            "The keyboard shortcut needs an X11 session too.");
        alert.Buttons = { QStringLiteral("Learn More…"), QStringLiteral("Later") };
        if (DialogService::Shared().RunAlert(alert) == DialogService::FirstButton)
            TriggerService::OpenAccessibilitySettings();
        // The delegate may have been asked to quit, or the triggers replaced, while the alert was up.
        if (IsQuitting() || m_triggers.get() != service)
            return;
    }
    if (m_retryTimer)
        return;
    auto *timer = new QTimer(this);
    timer->setInterval(AccessibilityRetryMs);
    connect(timer, &QTimer::timeout, this, [this, service] {
        service->RetryTap();
        if (service->HasTap())
            StopRetryTimer();
    });
    m_retryTimer = timer;
    timer->start();
}

void AppDelegate::StopRetryTimer()
{
    if (!m_retryTimer)
        return;
    m_retryTimer->stop();
    // Possibly called from the timer's own tick.
    m_retryTimer->deleteLater();
    m_retryTimer = nullptr;
}

void AppDelegate::SubscribeToThemeChanges() { m_preferences->SubscribeToThemeChanges(); }

void AppDelegate::SetSectionHooks()
{
    PreferencesHost *host = m_preferences.get();
    PanelSections::OpenPreferences = [host](const QString &tab) { host->OpenPreferences(tab); };
    PanelSections::SaveAsSnippet
        = [host](const QString &name, const QString &text) { host->SaveAsSnippet(name, text); };
    PanelSections::EditWebsite = [host](const QString &name, const QString &url) { host->EditWebsite(name, url); };
}

void AppDelegate::CreatePanel()
{
    m_panel = new PopupPanel();
    m_panel->installEventFilter(this);
    m_panel->PaletteRequested = [this] { ShowCommandPalette(); };
    PreferencesHost *host = m_preferences.get();
    m_panel->View->PreferencesRequested = [host] { host->ShowPreferences(); };
    host->UsePanel(m_panel);
    QPointer<PopupPanel> panel = m_panel;
    PanelSections::ReleasePanelGrab = [panel] {
        if (panel)
            panel->ReleaseKeyboardGrab();
    };
}

bool AppDelegate::HasPanel() const { return !m_panel.isNull(); }

void AppDelegate::ShowPanel(bool centered) { m_panel->Show(centered); }

void AppDelegate::ReresolvePanelHitTest() { m_panel->ReresolveHitTest(); }

bool AppDelegate::PanelShouldRedirectClickAt(QPointF point) const
{
    std::lock_guard lock(m_panelFrameMutex);
    return m_panelFrame && PanelPlacement::Contains(*m_panelFrame, point);
}

bool AppDelegate::eventFilter(QObject *watched, QEvent *event)
{
    // The tap's thread asks where the panel is; it gets a copy kept up to date here, never the widget itself.
    // qobject_cast first: QPointer's comparison casts to PopupPanel, which a panel being destroyed is no more.
    if (qobject_cast<PopupPanel *>(watched) && watched == m_panel) {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::Move:
        case QEvent::Resize: {
            std::optional<QRectF> frame;
            if (m_panel->isVisible())
                frame = QRectF(m_panel->frameGeometry());
            std::lock_guard lock(m_panelFrameMutex);
            m_panelFrame = frame;
            break;
        }
        default: break;
        }
    }
    return QObject::eventFilter(watched, event);
}

// The main menu, the status item and its menu, the new-version indicator, the update service, the first-run
// welcome and the Actions palette.
void AppDelegate::SetupMenu()
{
    m_mainMenu = new ApplicationMenu({ [] { AboutWindow::Show(); }, [this] { CheckForUpdatesInteractive(); },
                                       [this] { ShowCommandPalette(); }, [this] { m_preferences->ShowPreferences(); },
                                       [] { QuitApp(); } },
                                     this);
}

void AppDelegate::SetupStatusItem()
{
    StatusMenuController::Commands commands;
    commands.CheckForUpdates = [this] { CheckForUpdatesInteractive(); };
    commands.ShowPanelAtCursor = [this] {
        if (HasPanel())
            ShowPanel(false);
    };
    commands.ShowCommandPalette = [this] { ShowCommandPalette(); };
    commands.ShowPreferences = [this] { m_preferences->ShowPreferences(); };
    commands.ShowWelcome = [this] { ShowWelcome(); };
    commands.ShowAbout = [] { AboutWindow::Show(); };
    commands.QuitApp = [] { QuitApp(); };
    commands.Triggers = [this] { return m_triggers.get(); };
    m_statusMenu = std::make_unique<StatusMenuController>(StatusItem::CreateSystemTray(), std::move(commands));
}

void AppDelegate::SetupNewVersionIndicator()
{
    if (m_statusMenu)
        m_statusMenu->SetupNewVersionIndicator(*m_updates);
}

void AppDelegate::StartUpdateService() { m_updates->Start(); }

void AppDelegate::ShowWelcomeOnFirstRun()
{
    WelcomeWindowController::ShowOnFirstLaunch([this] { ShowWelcome(); });
}

void AppDelegate::ShowWelcome()
{
    if (!m_welcome) {
        m_welcome = std::make_unique<WelcomeWindowController>();
        m_welcome->PreferencesRequested = [this] {
            m_welcome->Window()->hide();
            m_preferences->ShowPreferences();
        };
        m_welcome->TrayShown
            = [this] { return m_statusMenu && m_statusMenu->Item() && m_statusMenu->Item()->IsInTray(); };
    }
    m_welcome->ShowAndFocus();
}

void AppDelegate::CheckForUpdatesInteractive()
{
    if (m_statusMenu)
        m_statusMenu->CheckForUpdatesInteractive(*m_updates);
}

void AppDelegate::ShowCommandPalette()
{
    if (!m_palette) {
        CommandPaletteRunner::Hooks hooks;
        hooks.PanelFocusTarget = [this]() -> quint64 { return m_panel ? m_panel->FocusHandBackTarget() : 0; };
        hooks.HidePanel = [this] {
            if (m_panel)
                m_panel->HideNow();
        };
        hooks.BuildCommands = [this] { return BuildPaletteCommands(); };
        m_palette = std::make_unique<CommandPaletteRunner>(std::move(hooks));
    }
    m_palette->Toggle();
}

QList<PaletteCommand> AppDelegate::BuildPaletteCommands()
{
    PaletteCommands::PanelHooks panel;
    panel.ShowAtPointer = [this] {
        if (m_panel)
            m_panel->Show(false);
    };
    panel.FocusSection = [this](PanelSectionKind kind) {
        if (m_panel && m_panel->View)
            m_panel->View->FocusSection(kind);
    };
    return PaletteCommands::Build(panel);
}
