#include "TempHome.h"
#include "X11Scene.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <X11/Xlib.h>

namespace {

// The hold is set to 500 ms; a short click lasts 50 ms and a long press 900 ms, which leaves slack for a loaded
// machine on either side.
constexpr int ShortClickMs = 50;
constexpr int LongPressMs = 900;

// Reads the server timestamp a recorder line carries, e.g. "release b=3 x=200 y=200 time=12345
// send=0" gives 12345; a line without "time=" gives an empty capture and so 0.
unsigned long TimeOf(const QString &line)
{
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("time=(\\d+)")).match(line);
    return match.captured(1).toULong();
}

// Each test owns one scene, built by Boot or by hand when it needs the display changed before the
// recorder or the host starts.
class MouseTriggerTest : public TempHomeTest
{
protected:
    // The recorder comes up before the host so that it is the window under the pointer when the
    // tap starts; the default setup sets the 500 ms hold that ShortClickMs and LongPressMs are
    // measured against.
    void Boot(const XvfbServer::Options &options = {}, const QStringList &setup = { QStringLiteral("set hold 500") },
              const QStringList &recorderArguments = {})
    {
        scene = std::make_unique<X11Scene>(home, options);
        ASSERT_TRUE(scene->IsReady()) << scene->Error().toStdString();
        ASSERT_TRUE(scene->StartRecorder(recorderArguments));
        ASSERT_TRUE(scene->StartHost(setup));
    }

    // A short right click at (200, 200) reaches the recorder as the server's own two events.
    void ExpectShortClickReplayed(int physicalButton = 3)
    {
        scene->Driver().MoveTo(200, 200);
        // Drops the recorder's older lines so that the waits below match only this click.
        scene->Recorder().SkipToEnd();
        scene->Driver().Click(physicalButton, ShortClickMs);
        // The pattern asks for b=3 whatever physical button is pressed: under a swapped mapping
        // the physical left button arrives as logical button 3.
        const auto press = scene->Recorder().WaitForLine(QStringLiteral("^press b=3 x=200 y=200 .*send=0"));
        const auto release = scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=200 y=200 .*send=0"));
        ASSERT_TRUE(press && release) << scene->Recorder().Lines().join(u'|').toStdString();
        // Both times are widened to signed before subtracting, so a release stamped before its
        // press gives a negative length instead of a huge unsigned one.
        const long length = static_cast<long>(TimeOf(*release)) - static_cast<long>(TimeOf(*press));
        // For a 50 ms click the gap must be at least 45 ms and below 400 ms; a replay that waited
        // for the 500 ms hold to run out would land at 500 or more and fail.
        EXPECT_GE(length, ShortClickMs - 5);
        EXPECT_LT(length, 400);
    }

    // A long right press at (200, 200) fires once, shows the stand-in there and swallows its buttons.
    void ExpectLongPressFires(int physicalButton = 3, int moveX = 0, int moveY = 0)
    {
        scene->Driver().MoveTo(200, 200);
        scene->Recorder().SkipToEnd();
        scene->Driver().Button(physicalButton, true);
        if (moveX || moveY)
            scene->Driver().MoveBy(moveX, moveY, 20);
        // The release comes LongPressMs (900 ms) after the press and any move, well past the 500
        // ms hold.
        scene->Driver().Button(physicalButton, false, LongPressMs);
        // The trigger is reported where the pointer ended, e.g. a move of (3, 0) expects "trigger
        // x=203 y=200".
        EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^trigger x=%1 y=%2").arg(200 + moveX).arg(200 + moveY)));
        EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^release$")));
        // Neither the press nor the release of a press that fired may reach the recorder.
        EXPECT_TRUE(scene->RecorderButtonLines().isEmpty()) << scene->RecorderButtonLines().join(u'|').toStdString();
    }

    int Count(LineProcess &process, const QString &pattern)
    {
        return static_cast<int>(process.Lines().filter(QRegularExpression(pattern)).size());
    }

    void TearDown() override
    {
        if (scene && scene->IsReady()) {
            scene->Ask(QStringLiteral("hide"), QStringLiteral("^hidden"));
            scene->Probe();
        }
        scene.reset();
    }

    std::unique_ptr<X11Scene> scene;
};

TEST_F(MouseTriggerTest, ShortRightClickReachesTheWindowAsTheOriginalEvents)
{
    Boot();
    ExpectShortClickReplayed();
    const QStringList buttons
        = scene->Recorder().Lines().filter(QRegularExpression(QStringLiteral("^(press|release) b=3")));
    // Exactly one press and one release: the replay must not also let the held original through.
    EXPECT_EQ(buttons.size(), 2) << buttons.join(u'|').toStdString();
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 0);
}

TEST_F(MouseTriggerTest, LongPressFiresOnceAndTheStandInTakesClicks)
{
    Boot();
    ExpectLongPressFires();
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 1);
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^release$")), 1);
    scene->Driver().MoveTo(230, 220);
    scene->Driver().Click(1, 30);
    EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^standin-press b=1")));
}

TEST_F(MouseTriggerTest, SmallMoveDuringTheHoldStillFires)
{
    Boot();
    ExpectLongPressFires(3, 3, 0);
}

TEST_F(MouseTriggerTest, DragBeyondFivePointsReplaysPressMotionsAndRelease)
{
    Boot();
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    scene->Driver().Button(3, true);
    scene->Driver().MoveBy(3, 4, 30);
    // A round trip through the host: the tap has had every chance to act on the first move.
    scene->Ask(QStringLiteral("pointer"), QStringLiteral("^pointer"));
    EXPECT_TRUE(scene->RecorderButtonLines().isEmpty()) << "exactly 5 points must keep the hold";
    // One more point to the right puts the pointer at (204, 204), about 5.7 points away, past the
    // limit, so the held press is replayed.
    scene->Driver().MoveBy(1, 0, 30);
    scene->Driver().Button(3, false, 50);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=3 x=200 y=200 ")));
    // State 0x400 is Button3Mask: the replayed motion is seen with button 3 down, as if the press
    // had never been held back.
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^motion x=204 y=204 state=0x400 ")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=204 y=204 ")));
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 0);
}

TEST_F(MouseTriggerTest, QuickDragIsDeliveredWhole)
{
    Boot();
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    scene->Driver().Button(3, true);
    scene->Driver().MoveBy(20, 0, 50);
    // The 150 ms release is far below the hold, so the whole drag must be replayed in order: press
    // at the start, motion, release at the end.
    scene->Driver().Button(3, false, 150);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=3 x=200 y=200 ")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^motion x=220 y=200 state=0x400 ")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=220 y=200 ")));
}

TEST_F(MouseTriggerTest, AnotherButtonDuringTheHoldReplaysIt)
{
    Boot();
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    scene->Driver().Button(3, true);
    // A left press 50 ms into the right hold gives up the hold: the right press is replayed before
    // the left one.
    scene->Driver().Button(1, true, 50);
    scene->Driver().Button(1, false, 30);
    scene->Driver().Button(3, false, 30);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=3 ")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=1 ")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 ")));
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 0);
}

TEST_F(MouseTriggerTest, LeftHandedMappingMakesThePhysicalLeftButtonTheTrigger)
{
    scene = std::make_unique<X11Scene>(home);
    ASSERT_TRUE(scene->IsReady());
    {
        Display *display = XOpenDisplay(scene->Server().AppDisplay().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
        // Swapping the first and third entries of the pointer map makes physical button 1 logical
        // button 3, so the trigger has to follow the mapping.
        unsigned char map[32] = {};
        // The map is set back with the count the server reported, so buttons past the third keep
        // their entries.
        const int count = XGetPointerMapping(display, map, 32);
        std::swap(map[0], map[2]);
        EXPECT_EQ(XSetPointerMapping(display, map, count), MappingSuccess);
        XCloseDisplay(display);
    }
    ASSERT_TRUE(scene->StartRecorder());
    ASSERT_TRUE(scene->StartHost());
    ExpectShortClickReplayed(1);
    ExpectLongPressFires(1);
    ASSERT_TRUE(scene->Ask(QStringLiteral("hide"), QStringLiteral("^hidden")));
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    scene->Driver().Button(1, true);
    scene->Driver().MoveBy(20, 0, 50);
    scene->Driver().Button(1, false, 150);
    // The drag made with the physical left button reaches the recorder as logical button 3 at both
    // ends.
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=3 x=200 y=200 ")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=220 y=200 ")));
    // The probe clicks with the logical left button: give the usual mapping back.
    Display *display = XOpenDisplay(scene->Server().AppDisplay().toLocal8Bit().constData());
    unsigned char map[32] = {};
    const int count = XGetPointerMapping(display, map, 32);
    std::swap(map[0], map[2]);
    XSetPointerMapping(display, map, count);
    XCloseDisplay(display);
}

TEST_F(MouseTriggerTest, QtWidgetUnderneathGetsItsContextMenu)
{
    scene = std::make_unique<X11Scene>(home);
    ASSERT_TRUE(scene->IsReady());
    // With the host showing its own Qt widget under the pointer, a short right click must come
    // back to that widget as its context menu.
    ASSERT_TRUE(scene->StartHost({ QStringLiteral("set hold 500") }, true, { QStringLiteral("--widget") }));
    scene->Driver().MoveTo(300, 300);
    scene->Driver().Click(3, ShortClickMs);
    EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^context-menu x=300 y=300")));
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 0);
    // The host is told to quit here so that the recorder can take the place under the pointer for
    // TearDown.
    scene->Host().Stop(QStringLiteral("quit"));
    // The probe needs the recorder underneath.
    ASSERT_TRUE(scene->StartRecorder());
}

TEST_F(MouseTriggerTest, BusyMainThreadNeverHoldsThePointer)
{
    Boot();
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    // The host's main thread is kept busy for 2000 ms; the click's release must reach the recorder
    // before the host prints "unblocked".
    ASSERT_TRUE(scene->Ask(QStringLiteral("block 2000"), QStringLiteral("^blocking")));
    scene->Driver().Click(3, ShortClickMs);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=200 y=200 ")));
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^unblocked")), 0) << "the click had to wait for the main thread";
    ASSERT_TRUE(scene->Host().WaitForLine(QStringLiteral("^unblocked")));

    // The second block lasts 3000 ms and takes in the whole 900 ms long press and the left click
    // after it.
    ASSERT_TRUE(scene->Ask(QStringLiteral("block 3000"), QStringLiteral("^blocking")));
    scene->Driver().Button(3, true);
    scene->Driver().Button(3, false, LongPressMs);
    scene->Recorder().SkipToEnd();
    scene->Driver().Click(1, 30);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=1 ")));
    // The one "unblocked" line is from the first block, so the left click got through while the
    // second block still ran; the trigger and its release are only reported once the main thread
    // is free.
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^unblocked")), 1)
        << "the left click had to wait for the main thread";
    EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^trigger")));
    EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^release$")));
}

TEST_F(MouseTriggerTest, StopWhileHeldOrAfterFiringLetsTheReleaseThrough)
{
    Boot();
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    scene->Driver().Button(3, true);
    // Stopping the tap while the press is held back must let the release through; the held press
    // itself is not replayed.
    ASSERT_TRUE(scene->Ask(QStringLiteral("stop"), QStringLiteral("^stopped tap=0")));
    scene->Driver().Button(3, false, 30);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 ")));
    EXPECT_EQ(scene->RecorderButtonLines().size(), 0);
    EXPECT_EQ(scene->Recorder().Lines().filter(QRegularExpression(QStringLiteral("^press b=3"))).size(), 0);

    ASSERT_TRUE(scene->Ask(QStringLiteral("start"), QStringLiteral("^started tap=1")));
    scene->Recorder().SkipToEnd();
    scene->Driver().Button(3, true);
    ASSERT_TRUE(scene->Host().WaitForLine(QStringLiteral("^trigger")));
    // The stand-in sits under the pointer; the recorder is the window that must get the release.
    ASSERT_TRUE(scene->Ask(QStringLiteral("hide"), QStringLiteral("^hidden")));
    // Stopping after the trigger has fired likewise lets the release reach the recorder, and the
    // host then reports no release of its own.
    ASSERT_TRUE(scene->Ask(QStringLiteral("stop"), QStringLiteral("^stopped tap=0")));
    scene->Driver().Button(3, false, 30);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 ")));
    EXPECT_EQ(scene->Recorder().Lines().filter(QRegularExpression(QStringLiteral("^press b=3"))).size(), 0);
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^release$")), 0);
}

TEST_F(MouseTriggerTest, FailureInsideTheHandlerReplaysTheClick)
{
    Boot();
    // Makes reading the hold time fail inside the handler; the click must still reach the window
    // as its own two events.
    ASSERT_TRUE(scene->Ask(QStringLiteral("failing-hold-time"), QStringLiteral("^ok")));
    ExpectShortClickReplayed();
    EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 0);
}

TEST_F(MouseTriggerTest, ExtraButtonFiresAndOtherButtonsPass)
{
    // With this setup the long right-click is switched off and X button 8 fires at once, without
    // waiting for the hold.
    Boot({}, { QStringLiteral("set hold 500"), QStringLiteral("set long 0"), QStringLiteral("set button 3") });
    scene->Driver().MoveTo(200, 200);
    scene->Recorder().SkipToEnd();
    scene->Driver().Click(8, ShortClickMs);
    EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^trigger")));
    EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^release$")));
    ASSERT_TRUE(scene->Ask(QStringLiteral("hide"), QStringLiteral("^hidden")));
    for (int button : { 9, 4, 5 }) {
        scene->Driver().Click(button, ShortClickMs);
        EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=%1 ").arg(button))) << button;
    }
    // No press or release of button 8 may reach the recorder, while buttons 9, 4 and 5 above
    // passed untouched.
    EXPECT_EQ(scene->Recorder().Lines().filter(QRegularExpression(QStringLiteral("b=8 "))).size(), 0);
    // With the long right-click off, a right click is nobody's business but the window's.
    scene->Driver().Click(3, ShortClickMs);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 ")));
}

TEST_F(MouseTriggerTest, GrabHeldElsewhereMeansNoTapUntilRetried)
{
    scene = std::make_unique<X11Scene>(home);
    ASSERT_TRUE(scene->IsReady());
    ASSERT_TRUE(scene->StartRecorder());
    Display *other = XOpenDisplay(scene->Server().AppDisplay().toLocal8Bit().constData());
    ASSERT_NE(other, nullptr);
    // A second connection grabs button 3 on the root with any modifier, so the host cannot set up
    // its tap when it starts.
    XGrabButton(other, Button3, AnyModifier, DefaultRootWindow(other), False, ButtonPressMask, GrabModeAsync,
                GrabModeAsync, None, None);
    XSync(other, False);
    ASSERT_TRUE(scene->StartHost({ QStringLiteral("set hold 500") }, false));
    EXPECT_TRUE(scene->Ask(QStringLiteral("retry"), QStringLiteral("^retried tap=0")));
    // Closing that connection releases its grab; the next retry then creates the tap and a long
    // press works.
    XCloseDisplay(other);
    EXPECT_TRUE(scene->Ask(QStringLiteral("retry"), QStringLiteral("^retried tap=1")));
    ExpectLongPressFires();
}

TEST_F(MouseTriggerTest, ReplayPassesTheWindowManagersGrabs)
{
    Boot({}, { QStringLiteral("set hold 500") }, { QStringLiteral("--rect"), QStringLiteral("100,100,800,700") });
    ASSERT_TRUE(scene->Server().StartWindowManager());
    // The recorder is reparented into openbox's frame, and openbox grabs the buttons on it. A click before the frame
    // is mapped again would land on the bare root, where openbox opens its root menu.
    ASSERT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^reparented ")));
    // The click waits until the recorder's frame is mapped again after the reparenting.
    ASSERT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^mapped$")));
    scene->Driver().MoveTo(400, 400);
    scene->Recorder().SkipToEnd();
    scene->Driver().Click(3, ShortClickMs);
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=3 x=400 y=400 .*send=0")));
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=400 y=400 .*send=0")));
    scene->Ask(QStringLiteral("hide"), QStringLiteral("^hidden"));
    scene->Probe(400, 400);
    // The scene is dropped here, so TearDown finds no scene and does nothing more.
    scene.reset();
}

TEST_F(MouseTriggerTest, PointerLocationIsTheRootPosition)
{
    Boot();
    scene->Driver().MoveTo(321, 234);
    // The host reports the pointer in root coordinates, the same numbers the driver moved to.
    EXPECT_TRUE(scene->Ask(QStringLiteral("pointer"), QStringLiteral("^pointer x=321 y=234$")));
}

// Input through Xephyr's own virtual mouse, a separate device as on real hardware.
class NestedMouseTriggerTest : public MouseTriggerTest
{
protected:
    // Boot runs in SetUp, so the nested tests below start with a ready scene and call no Boot of
    // their own.
    void SetUp() override
    {
        XvfbServer::Options options;
        options.Nested = true;
        Boot(options);
    }
};

TEST_F(NestedMouseTriggerTest, ShortClick) { ExpectShortClickReplayed(); }

TEST_F(NestedMouseTriggerTest, LongPress) { ExpectLongPressFires(); }

TEST_F(NestedMouseTriggerTest, SmallMoveStillFires) { ExpectLongPressFires(3, 3, 0); }

TEST_F(NestedMouseTriggerTest, DragInStepsAndInOneJump)
{
    // Both ways end 20 points to the right: four 5 point steps, each of them within the limit
    // while their sum is not, and one 20 point jump; each must be replayed as a drag from (200,
    // 200) to (220, 200) with no trigger.
    for (bool steps : { true, false }) {
        SCOPED_TRACE(steps ? "four 5 px steps" : "one 20 px jump");
        scene->Driver().MoveTo(200, 200);
        scene->Recorder().SkipToEnd();
        scene->Driver().Button(3, true);
        if (steps) {
            for (int i = 0; i < 4; ++i)
                scene->Driver().MoveBy(5, 0, 15);
        } else {
            scene->Driver().MoveBy(20, 0, 50);
        }
        scene->Driver().Button(3, false, 100);
        EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^press b=3 x=200 y=200 ")));
        EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^release b=3 x=220 y=200 ")));
        EXPECT_EQ(Count(scene->Host(), QStringLiteral("^trigger")), 0);
    }
}

}
