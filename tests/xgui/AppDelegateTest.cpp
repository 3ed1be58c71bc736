/*
 * Launches the application delegate in-process on the test's X server under a temporary home, then
 * checks what launch, quit and shutdown leave behind. That covers the loaded history, the trigger
 * tap, the X11-session alert and its retry timer, a modal prompt ended by quit, the saved
 * clipboard file, and where the hotkey shows the panel. FakeAccessibility sets whether the session
 * counts as trusted. FakeDialogs records each alert and answers it with a chosen button, so each
 * test sets both before Launch.
 */
#include "app/AppDelegate.h"

#include "FakeAccessibility.h"
#include "FakeDesktop.h"
#include "InProcessProgram.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/Settings.h"
#include "Services/StoragePaths.h"
#include "Services/TavrenkJsonContext.h"
#include "Services/TriggerService.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupPanel.h"
#include "platform/AtomicFile.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QScreen>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Returns an empty list when the file cannot be opened, so a missing file and an empty history
// look the same to callers.
ClipboardEntryList Saved()
{
    QFile file(StoragePaths::Root() + "/clipboard.json");
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return TavrenkJsonContext::Default().ListClipboardEntry.Decode(file.readAll()).Entries;
}

// The delegate launched in-process on the test's own X server, with the real trigger service.
class AppDelegateTest : public TempHomeTest
{
protected:
    void Launch() { ASSERT_TRUE(delegate.Launch()); }

    // Checks the trigger pointer first, so a delegate without a trigger service counts as not
    // ready instead of being dereferenced.
    bool TapReady() { return delegate->Triggers() && delegate->Triggers()->HasTap(); }

    FakeDialogs dialogs;
    InProcessProgram delegate;
};

}

TEST_F(AppDelegateTest, NormalLaunchLoadsTheHistoryAndMakesTheTap)
{
    FakeAccessibility accessibility(true);
    auto saved = std::make_shared<ClipboardEntry>();
    saved->Text = "from last time";
    ASSERT_FALSE(AtomicFile::Write(StoragePaths::Root() + "/clipboard.json",
                                   TavrenkJsonContext::Default().ListClipboardEntry.Encode({ saved })));
    Launch();
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    EXPECT_TRUE(history.IsRunning());
    ASSERT_TRUE(
        WaitUntil([&] { return !history.Entries().empty() && history.Entries().back()->Text == "from last time"; }));
    EXPECT_TRUE(delegate->HasPanel());
    EXPECT_TRUE(TapReady());
    EXPECT_TRUE(dialogs.Alerts.isEmpty());
    // A trusted session needs no retry, so no retry timer may exist.
    EXPECT_EQ(delegate->AccessibilityRetryTimer(), nullptr);
    // The later launch steps ran: the section hooks are set.
    EXPECT_TRUE(PanelSections::OpenPreferences);
}

TEST_F(AppDelegateTest, UntrustedSessionAlertsOnceAndRetriesUntilTheTapExists)
{
    FakeAccessibility accessibility(false);
    // FirstButton + 1 picks the second button, which the check below shows is "Later".
    dialogs.Answer = DialogService::FirstButton + 1; // Later
    bool historyRunningAtAlert = false;
    dialogs.OnAlert
        = [&](const DialogService::Alert &) { historyRunningAtAlert = ClipboardHistoryService::Shared().IsRunning(); };
    Launch();
    ASSERT_EQ(dialogs.Alerts.size(), 1);
    const DialogService::Alert &alert = dialogs.Alerts.first();
    EXPECT_EQ(alert.Style, DialogService::AlertStyle::Informational);
    EXPECT_EQ(alert.Message, "Tavrenk needs an X11 session for its triggers");
    EXPECT_EQ(alert.InformativeText,
              "The long right-click and mouse-button triggers listen for mouse events, which Linux only allows in an "
              "X11 session with the XInput 2 and XTest extensions.\n\nLog in with an X11 session (often called "
              "“Xorg” at the login screen) and start Tavrenk again — the triggers then work without further set-up. "
              "The keyboard shortcut needs an X11 session too.");
    EXPECT_EQ(alert.Buttons, (QStringList { "Learn More…", "Later" }));
    EXPECT_TRUE(historyRunningAtAlert);
    // "Later" was chosen, so the help must not have been opened.
    EXPECT_EQ(accessibility.OpenCount, 0);
    ASSERT_NE(delegate->AccessibilityRetryTimer(), nullptr);
    EXPECT_TRUE(delegate->AccessibilityRetryTimer()->isActive());

    // Restarting while still untrusted must not raise the alert again; the count stays at 1.
    delegate->RestartTriggers();
    EXPECT_EQ(dialogs.Alerts.size(), 1);

    accessibility.Trusted = true;
    // Once the session becomes trusted, the running timer must create the tap within 3 s and then
    // remove itself, leaving a null timer.
    EXPECT_TRUE(WaitUntil([&] { return TapReady() && !delegate->AccessibilityRetryTimer(); }, 3s));
}

TEST_F(AppDelegateTest, LearnMoreOpensTheHelp)
{
    FakeAccessibility accessibility(false);
    // FirstButton is "Learn More…", which opens the help and so raises OpenCount to 1.
    dialogs.Answer = DialogService::FirstButton;
    Launch();
    EXPECT_EQ(accessibility.OpenCount, 1);
}

TEST_F(AppDelegateTest, RetryTimerRunsOnlyWhileAMouseTriggerIsWanted)
{
    FakeAccessibility accessibility(false);
    dialogs.Answer = DialogService::FirstButton + 1;
    Launch();
    ASSERT_NE(delegate->AccessibilityRetryTimer(), nullptr);

    // After the mouse-button setting is set to 0, the timer must survive because the long
    // right-click still needs the tap. Only when that trigger is also turned off does the restart
    // drop the timer. Neither restart adds an alert.
    Settings::SetTriggerMouseButton(0);
    delegate->RestartTriggers();
    EXPECT_NE(delegate->AccessibilityRetryTimer(), nullptr) << "the long right-click is still wanted";

    Settings::SetTriggerLongRightClick(false);
    delegate->RestartTriggers();
    EXPECT_EQ(delegate->AccessibilityRetryTimer(), nullptr);
    EXPECT_EQ(dialogs.Alerts.size(), 1);
}

TEST_F(AppDelegateTest, QuitDuringTheLaunchAlertEndsTheLaunch)
{
    FakeAccessibility accessibility(false);
    // Quitting from inside the alert callback must stop the launch right there. The later steps,
    // such as setting the panel section hooks, never run and no retry timer is left.
    dialogs.OnAlert = [](const DialogService::Alert &) { AppDelegate::QuitApp(); };
    Launch();
    EXPECT_TRUE(AppDelegate::IsQuitting());
    EXPECT_FALSE(PanelSections::OpenPreferences) << "steps after the triggers ran";
    EXPECT_EQ(delegate->AccessibilityRetryTimer(), nullptr);
}

TEST_F(AppDelegateTest, QuitEndsAModalPromptAndKeepsTheList)
{
    FakeAccessibility accessibility(true);
    // Restores the real dialog service, so the prompt runs its own modal loop, which the quit has
    // to end.
    DialogService::SetForTesting(nullptr); // the real, modal prompt
    const QString gone = home.Home() + "/gone";
    Settings::SetShowTrashInFolders(false);
    // A folder path that is never created; activating its item is what brings up the modal prompt
    // in this test.
    Settings::SetListFolders({ gone });
    Launch();

    QEventLoop loop;
    QElapsedTimer sinceQuit;
    // Queued with a zero delay so the activation runs inside loop.exec, where the watcher keeps
    // polling while the prompt's modal loop blocks.
    QTimer::singleShot(0, [] { PanelSections::FolderItems().first()->OnActivate(); });
    QTimer watcher;
    watcher.setInterval(10);
    // Polls every 10 ms. The first time a modal widget is seen, it starts the clock and quits; the
    // isValid check stops it from quitting twice.
    QObject::connect(&watcher, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() && !sinceQuit.isValid()) {
            sinceQuit.start();
            AppDelegate::QuitApp();
        }
    });
    watcher.start();
    // The 10 s fallback exits with 1, so a result of 0 means the loop ended through the quit
    // rather than the timeout.
    QTimer::singleShot(10s, &loop, [&] { loop.exit(1); });
    EXPECT_EQ(loop.exec(), 0);
    ASSERT_TRUE(sinceQuit.isValid());
    // The prompt must close within a second of the quit.
    EXPECT_LT(sinceQuit.elapsed(), 1000);
    // Ending the prompt by quitting must not remove the folder from the list.
    EXPECT_EQ(Settings::ListFolders(), QStringList { gone });
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(AppDelegateTest, ShutDownWritesTheLastEntryAndStopsThePoll)
{
    FakeAccessibility accessibility(true);
    Launch();
    ClipboardHistoryService &history = ClipboardHistoryService::Shared();
    QApplication::clipboard()->setText("copied just before quitting");
    ASSERT_TRUE(WaitUntil([&] {
        return !history.Entries().empty() && history.Entries().front()->Text == "copied just before quitting";
    }));
    // No wait follows, so ShutDown itself must stop the history and write the newest entry before
    // it returns.
    AppDelegate::ShutDown();
    EXPECT_FALSE(history.IsRunning());
    const ClipboardEntryList saved = Saved();
    ASSERT_FALSE(saved.empty());
    EXPECT_EQ(saved.front()->Text, "copied just before quitting");
}

TEST_F(AppDelegateTest, HotkeyShowsThePanelAsItsSettingsSay)
{
    FakeAccessibility accessibility(true);
    Launch();
    PopupPanel *panel = delegate->Panel();
    ASSERT_NE(panel, nullptr);

    Settings::SetHotkeyShowsActions(true);
    QString modalTitle;
    // The hot key opens the Actions palette instead; pressing it again closes it.
    QTimer::singleShot(0, panel, [&] {
        if (!WaitUntil([] { return QApplication::activeModalWidget() != nullptr; }))
            return;
        modalTitle = QApplication::activeModalWidget()->windowTitle();
        delegate->ShowPanelFromHotkey();
    });
    delegate->ShowPanelFromHotkey();
    EXPECT_EQ(modalTitle, QStringLiteral("Actions"));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_FALSE(panel->isVisible());

    Settings::SetHotkeyShowsActions(false);
    Settings::SetHotkeyShowsAtCursor(false);
    QCursor::setPos(100, 100);
    delegate->ShowPanelFromHotkey();
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }));
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    // At 100,100 a panel shown at the pointer would cover this point; a centred one does not.
    EXPECT_FALSE(panel->frameGeometry().contains(QPoint(100, 100))) << "centred, not at the pointer";
    // The panel's horizontal centre must be within 2 px of the screen's.
    EXPECT_LT(std::abs(panel->frameGeometry().center().x() - screen.center().x()), 2);
    panel->HideNow();
    ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));

    Settings::SetHotkeyShowsAtCursor(true);
    QCursor::setPos(300, 300);
    delegate->ShowPanelFromHotkey();
    ASSERT_TRUE(WaitUntil([&] { return panel->isVisible(); }));
    // The 2 px margin allows for the panel being clamped or framed so the pointer lands on its
    // edge.
    EXPECT_TRUE(WaitUntil([&] { return panel->frameGeometry().adjusted(-2, -2, 2, 2).contains(QPoint(300, 300)); }));
}
