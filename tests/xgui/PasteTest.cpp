/*
 * Checks, on a real X server, the Control+V keystroke that pastes. A recorder window logs each key
 * event with its keycode, modifier state and time. A driver presses and releases keys through its
 * own connection, the way a user's keyboard would. The tests cover a user who is holding
 * modifiers, two quick requests, a request made without accessibility trust, and a display that
 * lacks XTest. A last test pastes into a line edit in another process, once normally and once with
 * Caps Lock on.
 */
#include "ClipOwner.h"
#include "FakeAccessibility.h"
#include "FrontWindow.h"
#include "PasteTargetProcess.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "Services/PasteService.h"
#include "platform/x11/X11Keystrokes.h"

#include <QTimer>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Holds and releases keys as a user would, through XTest on its own connection.
class Driver
{
public:
    // Opens a second connection to the display named by DISPLAY, so its key events come from a
    // different client than the recorder.
    Driver()
        : m_display(XOpenDisplay(nullptr))
    {
    }
    ~Driver()
    {
        // XOpenDisplay returns null when it fails, so only a connection that actually opened is
        // closed.
        if (m_display)
            XCloseDisplay(m_display);
    }
    void Key(KeySym sym, bool down)
    {
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, sym), down, CurrentTime);
        // XSync waits until the server has processed the fake event, so the key is down before the
        // caller's next step, such as asking for a paste.
        XSync(m_display, False);
    }
    void Tap(KeySym sym)
    {
        Key(sym, true);
        Key(sym, false);
    }

private:
    Display *m_display;
};

class PasteTest : public TempHomeTest
{
protected:
    FrontWindow recorder { QRect(0, 0, 100, 100) };
    Driver driver;
};

TEST_F(PasteTest, TypesControlVAloneAfterTheDelayWhateverTheUserHolds)
{
    ASSERT_TRUE(recorder.Ok());
    driver.Key(XK_Shift_L, true);
    driver.Key(XK_Alt_L, true);
    // Two presses are logged once Shift and Alt are both down, and only then is the paste
    // requested.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Events().size() == 2; }));

    const qint64 asked = recorder.Now();
    PasteService::SynthesizeCmdV();
    // The Control release is the last event of the chord, so waiting for it means all six events
    // are in the log.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count(KeyRelease, XK_Control_L) == 1; }));
    Display *display = recorder.Connection();
    const unsigned v = XKeysymToKeycode(display, XK_v);
    const unsigned control = XKeysymToKeycode(display, XK_Control_L);
    // Skips the two modifier presses logged before the request.
    std::vector<FrontWindow::KeyEvent> chord(recorder.Events().begin() + 2, recorder.Events().end());
    // The held modifiers come up first, then the chord itself.
    ASSERT_EQ(chord.size(), 6u);
    EXPECT_EQ(chord[0].type, KeyRelease);
    EXPECT_EQ(chord[1].type, KeyRelease);
    EXPECT_EQ(chord[2].type, KeyPress);
    EXPECT_EQ(chord[2].keycode, control);
    EXPECT_EQ(chord[3].type, KeyPress);
    EXPECT_EQ(chord[3].keycode, v);
    EXPECT_EQ(chord[3].state, unsigned(ControlMask));
    // The V press must come no sooner than PasteDelayMs after the request, measured on the
    // recorder's clock.
    EXPECT_GE(chord[3].at - asked, PasteService::PasteDelayMs);
    EXPECT_EQ(chord[4].type, KeyRelease);
    EXPECT_EQ(chord[4].keycode, v);
    EXPECT_EQ(chord[5].keycode, control);

    // The user lets go afterwards: those keys are already up, so nothing reaches the window but a marker.
    driver.Key(XK_Shift_L, false);
    driver.Key(XK_Alt_L, false);
    driver.Tap(XK_F5);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count(KeyRelease, XK_F5) == 1; }));
    // The total is 2 modifier presses, 6 chord events and 2 F5 events; the user's later releases
    // of Shift and Alt add no events.
    EXPECT_EQ(recorder.Events().size(), 2u + 6u + 2u);
}

TEST_F(PasteTest, TwoQuickRequestsTypeTwoChords)
{
    ASSERT_TRUE(recorder.Ok());
    PasteService::SynthesizeCmdV();
    PasteService::SynthesizeCmdV();
    // Waiting for two releases shows that the second request was neither dropped nor merged into
    // the first.
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count(KeyRelease, XK_v) == 2; }));
    EXPECT_EQ(recorder.Count(KeyPress, XK_v), 2);
}

TEST_F(PasteTest, WithoutTrustNothingIsTypedAndTheTextStaysOnTheClipboard)
{
    ASSERT_TRUE(recorder.Ok());
    {
        FakeAccessibility untrusted(false);
        PasteService::CopyText(QStringLiteral("keep me"));
        PasteService::SynthesizeCmdV();
        bool passed = false;
        // Nothing is typed in this case, so there is no event to wait for; the test waits three
        // paste delays instead.
        QTimer::singleShot(PasteService::PasteDelayMs * 3, [&] { passed = true; });
        ASSERT_TRUE(WaitUntil([&] { return passed; }));
    }
    // F5 marks a point in the log: any V from the refused request would have been logged before
    // its release.
    driver.Tap(XK_F5);
    ASSERT_TRUE(WaitUntil([&] { return recorder.Count(KeyRelease, XK_F5) == 1; }));
    EXPECT_EQ(recorder.Count(KeyPress, XK_v), 0);
    EXPECT_EQ(ClipOwner::Read(QStringLiteral("text/plain")), QByteArray("keep me"));
}

TEST_F(PasteTest, TheKeystrokeNeedsADisplayWithXTest)
{
    const QByteArray display = qgetenv("DISPLAY");
    XvfbServer::Options options;
    options.ExtraArguments = { QStringLiteral("-extension"), QStringLiteral("XTEST") };
    XvfbServer withoutXTest(options);
    ASSERT_TRUE(withoutXTest.IsRunning());
    qputenv("DISPLAY", withoutXTest.Display().toLocal8Bit());
    // XTest was turned off by "-extension XTEST", so this call fails; the next one fails because
    // DISPLAY is unset, and the third succeeds once DISPLAY is restored.
    EXPECT_FALSE(X11Keystrokes::PostCtrlV());
    qunsetenv("DISPLAY");
    EXPECT_FALSE(X11Keystrokes::PostCtrlV());
    qputenv("DISPLAY", display);
    EXPECT_TRUE(X11Keystrokes::PostCtrlV());
}

TEST_F(PasteTest, ALineEditWithTheFocusReceivesTheCopiedText)
{
    PasteTargetProcess target;
    Window window = 0;
    ASSERT_TRUE(WaitUntil([&] {
        window = target.Id();
        return window != 0;
    }));
    Display *display = recorder.Connection();
    ASSERT_TRUE(WaitUntil([&] {
        XWindowAttributes attributes;
        // Input focus can only be set on a viewable window, so the test waits until the window is
        // mapped.
        return XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable;
    }));
    XSetInputFocus(display, window, RevertToParent, CurrentTime);
    XSync(display, False);

    PasteService::CopyText(QStringLiteral("alpha"));
    PasteService::SynthesizeCmdV();
    EXPECT_TRUE(WaitUntil([&] { return target.Text() == QLatin1String("alpha"); })) << target.Text().toStdString();

    // Caps Lock is switched on so the second paste runs with it set; the second tap switches it
    // off again for later tests.
    driver.Tap(XK_Caps_Lock);
    PasteService::SynthesizeCmdV();
    EXPECT_TRUE(WaitUntil([&] { return target.Text() == QLatin1String("alphaalpha"); })) << target.Text().toStdString();
    driver.Tap(XK_Caps_Lock);
}

}
