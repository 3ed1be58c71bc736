#include "app/AppDelegate.h"

#include "Services/AppQuit.h"
#include "Services/ClipboardHistoryService.h"
#include "Services/FileStore.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "UI/PanelSections.h"
#include "UI/PreferencesHost.h"
#include "platform/DialogService.h"
#include "platform/NetworkPool.h"

#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>

#include <atomic>
#include <chrono>

namespace {

std::atomic<bool> g_quitting { false };

constexpr int AccessibilityRetryMs = 2000;
constexpr std::chrono::milliseconds ShutdownDiskBound { 2000 };

}

AppDelegate::AppDelegate(QObject *parent)
    : QObject(parent)
    , m_preferences(std::make_unique<PreferencesHost>())
{
    m_preferences->RestartTriggers = [this] { RestartTriggers(); };
    AppQuit::SetHandler(&AppDelegate::QuitApp);
}

AppDelegate::~AppDelegate()
{
    AppQuit::SetHandler({});
    // The hooks capture this delegate.
    PanelSections::OpenPreferences = nullptr;
    PanelSections::SaveAsSnippet = nullptr;
    PanelSections::EditWebsite = nullptr;
    PanelSections::ReleasePanelGrab = nullptr;
    delete m_retryTimer.data();
    if (m_triggers)
        m_triggers->Dispose();
    m_triggers.reset();
}

void AppDelegate::DidFinishLaunching()
{
    if (m_launchFinished || IsQuitting())
        return;
    m_launchFinished = true;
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
    history.WaitForDiskWork(ShutdownDiskBound);
    // Transfers end within about 100 ms; completions arriving after this are dropped.
    NetworkPool::Shutdown();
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
    PanelSections::SaveAsSnippet = [host](const QString &name, const QString &text) { host->SaveAsSnippet(name, text); };
    PanelSections::EditWebsite = [host](const QString &name, const QString &url) { host->EditWebsite(name, url); };
}

// The panel window. It joins here with the window's own change: until then there is no panel, and every
// callback that needs one does nothing.
void AppDelegate::CreatePanel() {}
bool AppDelegate::HasPanel() const { return false; }
void AppDelegate::ShowPanel(bool) {}
void AppDelegate::ReresolvePanelHitTest() {}
bool AppDelegate::PanelShouldRedirectClickAt(QPointF) const { return false; }

// Built by the menus' own change: the main menu, the status item and its menu, the new-version indicator, the
// update service, the first-run welcome and the actions palette.
void AppDelegate::SetupMenu() {}
void AppDelegate::SetupStatusItem() {}
void AppDelegate::SetupNewVersionIndicator() {}
void AppDelegate::StartUpdateService() {}
void AppDelegate::ShowWelcomeOnFirstRun() {}
void AppDelegate::ShowCommandPalette() {}
