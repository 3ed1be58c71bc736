/*
 * Checks what a tray host sees of the status item over the session bus, using a stub status
 * notifier watcher: the exported menu's layout, which entries are visible, the tooltip and the
 * update entry. The fixture requires a D-Bus session, points resources at the source tree and
 * gives the update dialog an installer that does nothing. The test first reads the initial menu
 * and tooltip. It then starts a countdown and waits for the time to appear in the tooltip. Last,
 * it announces a new version from another thread and clicks the update entry, now visible, by its
 * id to open the update dialog.
 */
#include "StatusNotifierWatcherStub.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/CountdownTimerService.h"
#include "UI/Windows/StatusMenuController.h"
#include "UI/Windows/UpdateDialog.h"
#include "platform/Bundle.h"
#include "platform/StatusItem.h"

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

using Entry = StatusNotifierWatcherStub::MenuEntry;

// Turns each entry into its label, or "-" for a separator, so a whole layout compares as one list
// and prints readably when a wait fails.
QStringList Labels(const QList<Entry> &entries)
{
    QStringList labels;
    for (const Entry &entry : entries)
        labels << (entry.Separator ? QStringLiteral("-") : entry.Label);
    return labels;
}

class TrayStatusItemTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run under dbus-run-session";
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
        // The installer ignores its three arguments, so clicking the update entry later can open
        // the dialog without installing anything.
        UpdateDialog::SetInstallerForTesting([](auto, auto, auto) {});
    }
};

TEST_F(TrayStatusItemTest, MenuTooltipAndUpdateItemOverTheBus)
{
    StatusNotifierWatcherStub watcher;
    ASSERT_TRUE(watcher.Registered());
    StatusMenuController controller(StatusItem::CreateSystemTray(), {});
    ASSERT_TRUE(watcher.WaitForItem());

    QList<Entry> entries;
    // The layout arrives on the bus some time after the item registers, so the test polls until
    // all 14 entries are exported.
    ASSERT_TRUE(WaitUntil([&] {
        entries = watcher.Layout();
        return entries.size() == 14;
    })) << Labels(entries).join(u'|').toStdString();
    EXPECT_EQ(Labels(entries),
              QStringList({ "Download and Install Latest Version", "-", "Show Panel at Cursor", "Actions",
                            "⚠️ Mouse triggers need an X11 session", "-", "Preferences", "Check for Updates", "-",
                            "Show Welcome Screen", "Visit Product Website", "Give Feedback", "About Tavrenk",
                            "Quit Tavrenk" }));
    // With no version announced yet, the update entry and the separator after it are exported but
    // hidden.
    EXPECT_FALSE(entries[0].Visible);
    EXPECT_FALSE(entries[1].Visible);
    EXPECT_TRUE(entries[2].Visible);
    EXPECT_EQ(watcher.ToolTip(), "Tavrenk");

    CountdownTimerService::Shared().Start(10min);
    QString tip;
    EXPECT_TRUE(WaitUntil([&] {
        tip = watcher.ToolTip();
        // Either reading passes because a tick may land between Start and the first poll: one
        // second later the tip already reads 9:59.
        return tip == "Tavrenk — 10:00" || tip.startsWith("Tavrenk — 9:5");
    })) << tip.toStdString();

    const auto announce = controller.NewVersionCallback();
    // The callback runs on a thread other than the test's, and join returns before the layout is
    // polled, so the wait below measures only how long the change takes to reach the exported
    // menu.
    std::thread worker([&announce] { announce(*Version::Parse(u"2.0")); });
    worker.join();
    ASSERT_TRUE(WaitUntil([&] {
        entries = watcher.Layout();
        return !entries.isEmpty() && entries[0].Visible && entries[1].Visible;
    }));
    ASSERT_TRUE(watcher.Click(entries[0].Id));
    ASSERT_TRUE(WaitUntil([] { return UpdateDialog::Instance() && UpdateDialog::Instance()->Window()->isVisible(); }));
    EXPECT_EQ(UpdateDialog::Instance()->Window()->windowTitle(), "Software Update");
    EXPECT_EQ(UpdateDialog::Instance()->OfferedVersion.ToString(), "2.0");
}

}
