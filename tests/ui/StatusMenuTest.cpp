/*
 * Tests how the status item's title is worked out and how the status menu behaves.
 * StatusTitle::Compute takes the countdown's hide flag, state, remaining time and display text,
 * plus whether an update is pending, and returns the title, image position and badge; a table
 * checks each combination. The StatusMenuTest fixture builds a StatusMenuController over a
 * FakeStatusItem and then finds the menu's actions by their text. Build must run before
 * ItemTitled, VisibleTitles or any use of `item`. Other tests send update notices from a worker
 * thread, drive countdown ticks and check the mouse-trigger warning, which is worked out again
 * each time the menu's aboutToShow fires.
 */
#include "FakeAccessibility.h"
#include "FakeDesktop.h"
#include "FakeEventTap.h"
#include "FakeHotKey.h"
#include "FakeStatusItem.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/CountdownTimerService.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "Services/WebRequests.h"
#include "UI/Widgets/StatusTitle.h"
#include "UI/Windows/StatusMenuController.h"
#include "UI/Windows/UpdateDialog.h"

#include "platform/Bundle.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;
using Badge = StatusTitle::BadgeKind;

namespace {

// One row of the title table. Hide through Pending are the five inputs to Compute, in the order it
// takes them. Title through BadgeText are the four fields expected back. Name only labels the
// trace.
struct TitleCase
{
    const char *Name;
    bool Hide;
    int State;
    std::chrono::milliseconds Remaining;
    QString Display;
    bool Pending;
    QString Title;
    int Position;
    Badge BadgeKind;
    QString BadgeText;
};

TEST(StatusTitleTest, CountdownWinsOverTheNotice)
{
    const int Idle = CountdownTimerService::Idle;
    const int Running = CountdownTimerService::Running;
    const int Paused = CountdownTimerService::Paused;
    // The rows fix these rules. A visible running or paused countdown sets the title whether or
    // not an update is pending. The notice shows only when the countdown is idle or hidden. With
    // neither, the title is empty and the image position is 1 instead of 2. The badge shows one
    // unit: 245 s gives "4m", 3900 s gives "1h", and 59999 ms gives "59s" while the display reads
    // "0:59".
    const TitleCase cases[] = {
        { "idle", false, Idle, 0ms, "", false, "", 1, Badge::None, "" },
        { "running", false, Running, 245s, "4:05", false, " 4:05", 2, Badge::Text, "4m" },
        { "running over an hour", false, Running, 3900s, "1:05:00", false, " 1:05:00", 2, Badge::Text, "1h" },
        { "last minute", false, Running, 59999ms, "0:59", false, " 0:59", 2, Badge::Text, "59s" },
        { "paused", false, Paused, 245s, "4:05", false, " ⏸ 4:05", 2, Badge::Pause, "" },
        { "update pending", false, Idle, 0ms, "", true, " New version available", 2, Badge::Dot, "" },
        { "the countdown wins", false, Running, 245s, "4:05", true, " 4:05", 2, Badge::Text, "4m" },
        { "paused countdown wins", false, Paused, 245s, "4:05", true, " ⏸ 4:05", 2, Badge::Pause, "" },
        { "hidden countdown leaves the notice", true, Running, 245s, "4:05", true, " New version available", 2,
          Badge::Dot, "" },
        { "hidden countdown alone", true, Paused, 245s, "4:05", false, "", 1, Badge::None, "" },
    };
    for (const TitleCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Compute is a static call here: no controller, settings or timer take part, so each row
        // depends only on its own fields.
        const StatusTitle title = StatusTitle::Compute(c.Hide, c.State, c.Remaining, c.Display, c.Pending);
        EXPECT_EQ(title.Title, c.Title);
        EXPECT_EQ(title.ImagePosition, c.Position);
        EXPECT_EQ(title.Badge, c.BadgeKind);
        EXPECT_EQ(title.BadgeText, c.BadgeText);
    }
}

class StatusMenuTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        // The base SetUp must run first so the temporary home exists. The resource folder then
        // points at the source tree, so the controller can load its resources without an installed
        // bundle.
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
    }

    // The new FakeStatusItem is handed to the controller, but `item` keeps a raw pointer to it,
    // valid only while `controller` lives. Calling Build again replaces both. The default Commands
    // are empty, so items whose command is unset do nothing.
    StatusMenuController &Build(StatusMenuController::Commands commands = {})
    {
        auto fake = std::make_unique<FakeStatusItem>();
        item = fake.get();
        controller = std::make_unique<StatusMenuController>(std::move(fake), std::move(commands));
        return *controller;
    }

    // Only the menu's top-level actions are searched, and the text must match exactly. A missing
    // title records a non-fatal failure and gives null.
    QAction *ItemTitled(const QString &title) const
    {
        for (QAction *action : controller->Menu()->actions()) {
            if (action->text() == title)
                return action;
        }
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // Separators become "-" so the list compares against the menu's whole visible shape. Hidden
    // actions and hidden separators are left out.
    QStringList VisibleTitles() const
    {
        QStringList titles;
        for (QAction *action : controller->Menu()->actions()) {
            if (action->isVisible())
                titles << (action->isSeparator() ? QStringLiteral("-") : action->text());
        }
        return titles;
    }

    // Records each URL the menu opens, in order, as `Opened`.
    FakeWorkspace workspace;
    FakeStatusItem *item = nullptr;
    std::unique_ptr<StatusMenuController> controller;
};

namespace {

// Draws the text centred, in black, on a white 48 x 32 image, so two strings drawn with the same
// font can be compared pixel by pixel.
QImage Rendered(const QString &text, const QFont &font)
{
    QImage image(48, 32, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(image.rect(), Qt::AlignCenter, text);
    return image;
}

}

// The paused countdown's tooltip shows the pause sign itself with the installed fonts, not the box a missing
// glyph gets (the box an unassigned code point gets too).
TEST(StatusTitleTest, ThePauseSignHasAGlyph)
{
    const QFont tooltip = QApplication::font("QTipLabel");
    const QImage pause = Rendered(QStringLiteral("⏸"), tooltip);
    EXPECT_NE(pause, Rendered(QString(QChar(0x0378)), tooltip));
    // Comparing with a plain white image of the same size and format rules out a sign that draws
    // nothing at all.
    QImage blank(pause.size(), pause.format());
    blank.fill(Qt::white);
    EXPECT_NE(pause, blank);
}

TEST_F(StatusMenuTest, MenuTitlesOrderAndKeys)
{
    Build();
    QStringList all;
    for (QAction *action : controller->Menu()->actions())
        all << (action->isSeparator() ? QStringLiteral("-") : action->text());
    // The full list still holds the update item with its separator and the X11 warning, although
    // they start hidden. The visible list below shows that before any notice only the later two
    // separators appear.
    EXPECT_EQ(all,
              QStringList({ "Download and Install Latest Version", "-", "Show Panel at Cursor", "Actions",
                            "⚠️ Mouse triggers need an X11 session", "-", "Preferences", "Check for Updates", "-",
                            "Show Welcome Screen", "Visit Product Website", "Give Feedback", "About Tavrenk",
                            "Quit Tavrenk" }));
    EXPECT_EQ(VisibleTitles(),
              QStringList({ "Show Panel at Cursor", "Actions", "-", "Preferences", "Check for Updates", "-",
                            "Show Welcome Screen", "Visit Product Website", "Give Feedback", "About Tavrenk",
                            "Quit Tavrenk" }));
    EXPECT_EQ(ItemTitled("Preferences")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Comma));
    EXPECT_EQ(ItemTitled("Quit Tavrenk")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Building the controller hands the menu to the item, leaves the title empty and sets the icon
    // exactly once.
    EXPECT_EQ(item->Menu, controller->Menu());
    EXPECT_EQ(item->Title, QString());
    EXPECT_EQ(item->IconCount, 1);
}

TEST_F(StatusMenuTest, ItemsRunTheirCommands)
{
    QStringList calls;
    // record returns a fresh command per name that appends that name to `calls`, captured by
    // reference. `calls` must therefore outlive the controller's commands, and here both last to
    // the end of the test.
    auto record = [&calls](const char *name) { return [&calls, name] { calls << name; }; };
    StatusMenuController::Commands commands;
    commands.CheckForUpdates = record("check");
    commands.ShowCommandPalette = record("palette");
    commands.ShowPreferences = record("preferences");
    commands.ShowWelcome = record("welcome");
    commands.ShowAbout = record("about");
    commands.QuitApp = record("quit");
    Build(commands);

    // Without a panel (no command) the item does nothing.
    ItemTitled("Show Panel at Cursor")->trigger();
    // Without a pending version the download item does nothing either.
    ItemTitled("Download and Install Latest Version")->trigger();
    // This loop triggers eight items, but only six have commands. The website and feedback items
    // open URLs through the workspace instead, so `calls` follows the trigger order without those
    // two.
    for (const char *title : { "Actions", "Preferences", "Check for Updates", "Show Welcome Screen", "About Tavrenk",
                               "Quit Tavrenk", "Visit Product Website", "Give Feedback" })
        ItemTitled(title)->trigger();
    EXPECT_EQ(calls, QStringList({ "palette", "preferences", "check", "welcome", "about", "quit" }));
    EXPECT_EQ(workspace.Opened,
              QList<QUrl>({ QUrl(WebRequests::ProductWebPage()), QUrl(WebRequests::FeedbackPage()) }));
    EXPECT_TRUE(workspace.Opened.front().toString().startsWith("https://"));
    // The download item with nothing pending opens no update dialog.
    EXPECT_EQ(UpdateDialog::Instance(), nullptr);
}

TEST_F(StatusMenuTest, UpdateNoticeFromAWorkerThreadUntilDismissed)
{
    Build();
    // The callback is called on a plain std::thread and joined. The test then polls with WaitUntil
    // instead of checking at once, because the pending version is only expected to reach the
    // controller after a later turn of the event loop.
    const auto announce = controller->NewVersionCallback();
    std::thread worker([&announce] { announce(*Version::Parse(u"2.0")); });
    worker.join();
    ASSERT_TRUE(WaitUntil([this] { return controller->PendingUpdate.has_value(); }));
    EXPECT_EQ(controller->PendingUpdate->ToString(), "2.0");
    EXPECT_TRUE(controller->UpdateMenuItem->isVisible());
    EXPECT_TRUE(controller->UpdateMenuSeparator->isVisible());
    EXPECT_EQ(item->Title, " New version available");
    EXPECT_EQ(item->ImagePosition, 2);
    EXPECT_EQ(controller->Title().Badge, Badge::Dot);

    // A second notice replaces the pending version instead of keeping the first.
    controller->ShowUpdateAvailable(*Version::Parse(u"2.1.0"));
    EXPECT_EQ(controller->PendingUpdate->ToString(), "2.1.0");

    // The download item opens the dialog for the pending version; dismissing it clears the notice.
    ItemTitled("Download and Install Latest Version")->trigger();
    ASSERT_NE(UpdateDialog::Instance(), nullptr);
    EXPECT_EQ(UpdateDialog::Instance()->OfferedVersion.ToString(), "2.1.0");
    // Clicking Remind dismisses the dialog, and that runs the controller's dismissal. The pending
    // version, the menu item, its separator and the title notice all go, and the image position
    // returns to 1.
    UpdateDialog::Instance()->RemindButton->click();
    EXPECT_FALSE(controller->PendingUpdate.has_value());
    EXPECT_FALSE(controller->UpdateMenuItem->isVisible());
    EXPECT_FALSE(controller->UpdateMenuSeparator->isVisible());
    EXPECT_EQ(item->Title, "");
    EXPECT_EQ(item->ImagePosition, 1);
}

TEST_F(StatusMenuTest, CountdownTicksRecomputeAndRedrawOnlyNewBadges)
{
    Build();
    // The notice is set first, so the running countdown below must take the title over from it.
    controller->ShowUpdateAvailable(*Version::Parse(u"2.0"));
    const int iconsBefore = item->IconCount;
    CountdownTimerService &timer = CountdownTimerService::Shared();
    timer.Start(10min);
    // Some time may pass between Start and the title update, so the title reads either " 10:00" or
    // " 9:5x". The badge, checked against Remaining, reads "10m" or "9m" to match.
    EXPECT_TRUE(item->Title.startsWith(" 9:5") || item->Title == " 10:00") << item->Title.toStdString();
    EXPECT_EQ(item->ImagePosition, 2);
    EXPECT_EQ(controller->Title().BadgeText, timer.Remaining() >= 10min ? "10m" : "9m");
    const int iconsRunning = item->IconCount;
    // IconCount rises by one when the running badge first appears. After a tick and a recompute it
    // stays the same, since the badge is unchanged.
    EXPECT_EQ(iconsRunning, iconsBefore + 1);
    timer.TickForTesting();
    controller->UpdateTimerStatusTitle();
    EXPECT_EQ(item->IconCount, iconsRunning);

    timer.Pause();
    EXPECT_TRUE(item->Title.startsWith(" ⏸ ")) << item->Title.toStdString();
    EXPECT_EQ(controller->Title().Badge, Badge::Pause);

    // Hiding the countdown only takes effect once the timer raises its change, and then the notice
    // comes back. After a reset and a cleared indicator, nothing is left to show.
    Settings::SetTimerHideMenuCountdown(true);
    timer.RaiseChanged();
    EXPECT_EQ(item->Title, " New version available");
    timer.Reset();
    controller->ClearUpdateIndicator();
    EXPECT_EQ(item->Title, "");
    EXPECT_EQ(controller->Title().Badge, Badge::None);
}

TEST_F(StatusMenuTest, WarningShownOnlyWhileWantedTriggersHaveNoTap)
{
    FakeHotKey hotKey;
    FakeEventTap tap;
    FakeAccessibility accessibility(false);
    std::unique_ptr<TriggerService> triggers;
    StatusMenuController::Commands commands;
    // The command returns whatever `triggers` holds when it is called. The controller therefore
    // sees null at first and the service once it is created later.
    commands.Triggers = [&triggers] { return triggers.get(); };
    Build(commands);
    // Emitting aboutToShow directly runs the controller's check as opening the menu would. It
    // returns whether the warning item ended up visible.
    auto open = [this] {
        Q_EMIT controller->Menu()->aboutToShow();
        return controller->AccessibilityWarningItem->isVisible();
    };

    EXPECT_FALSE(open()) << "no trigger service";

    Settings::SetTriggerLongRightClick(true);
    // The second argument runs each posted callback at once, on the calling thread, so the
    // service's work finishes inside Start.
    triggers = std::make_unique<TriggerService>(tap, [](std::function<void()> callback) { callback(); });
    triggers->Start();
    ASSERT_FALSE(tap.Exists());
    EXPECT_TRUE(open()) << "wanted, untrusted, no tap";

    // Opening the menu retries the tap: once trusted, it exists and the warning goes.
    accessibility.Trusted = true;
    EXPECT_FALSE(open()) << "the retry installed the tap";
    EXPECT_TRUE(tap.Exists());

    // Both mouse triggers are switched off before the restart, so even an untrusted session with
    // no tap shows no warning.
    triggers->Stop();
    accessibility.Trusted = false;
    Settings::SetTriggerLongRightClick(false);
    Settings::SetTriggerMouseButton(0);
    triggers->Start();
    EXPECT_FALSE(open()) << "not wanted";
    triggers.reset();
}

}
