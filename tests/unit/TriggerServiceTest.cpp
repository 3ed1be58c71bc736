/*
 * Tests how TriggerService handles mouse events. The events are driven through a FakeEventTap
 * whose Log records tap actions (copy, post, swallow, pass, discard, timer, create, enable,
 * destroy) as text lines. The service's second constructor argument runs each handed-over callback
 * at once, so every Send or Advance leaves its whole effect in the log before it returns.
 * OnTrigger and OnRelease append their own lines to the log, so the callbacks and the tap actions
 * interleave in one ordered record. StateMachine runs a table of scripted cases against a fresh
 * service each, and the remaining tests cover the per-press hold time, when Start and RetryTap
 * create the tap, refused accessibility, and hotkey registration.
 */
#include "FakeAccessibility.h"
#include "FakeEventTap.h"
#include "FakeHotKey.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/GlobalHotkeyService.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "platform/Accessibility.h"

#include <QRegularExpression>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace TapEventType;
using ::testing::ElementsAreArray;

namespace {

const QString TVRK = QStringLiteral("ud=TVRK");

class TriggerServiceTest : public TempHomeTest
{
protected:
    // The callback runner invokes its argument on the spot, on the caller's thread, so a firing
    // timer or trigger shows in the log within the same Advance or Send call.
    TriggerServiceTest()
        : service(tap, [this](std::function<void()> callback) { callback(); })
    {
        service.OnTrigger = [this] { tap.Log.append(QStringLiteral("OnTrigger")); };
        service.OnRelease = [this] { tap.Log.append(QStringLiteral("OnRelease")); };
        service.OnHotkey = [this] { ++hotkeys; };
    }

    // Clearing after Start drops the tap's creation lines, so tests compare only what their own
    // events cause.
    void StartClean()
    {
        service.Start();
        tap.Log.clear();
    }

    // The prefix is placed after a start anchor and used as a regular expression, so it may carry
    // alternatives such as create|destroy.
    QStringList Lines(const QString &prefix) const { return tap.Log.filter(QRegularExpression(u'^' + prefix)); }

    // The fakes are declared before service, so they are constructed before it and destroyed after
    // it; the fake starts out granting accessibility, and NoTapWhileUntrusted turns that off
    // before Start.
    FakeAccessibility accessibility { true };
    FakeHotKey hotKey;
    FakeEventTap tap;
    TriggerService service;
    // Counts OnHotkey calls, which the hotkey test waits on because they arrive through the hotkey
    // path rather than the tap.
    int hotkeys = 0;
};

// One table row: a trace name, a script run against a started tap and service, and the full log
// expected once Start's own lines have been cleared.
struct Case
{
    const char *Name;
    std::function<void(FakeEventTap &, TriggerService &)> Run;
    QStringList Expected;
};

TEST_F(TriggerServiceTest, StateMachine)
{
    // The held right press as posted back at the session tap: n counts posts within the case and t
    // is the fake clock, which reads 1000 at the start, so this copy keeps the press's own time.
    const QString held = QStringLiteral("post session 3 (100,100) n=1 c=1 ud=TVRK t=1000");
    const Case cases[] = {
        { "a short right click is replayed with marked copies at the release",
          [](FakeEventTap &t, TriggerService &) {
              // 200 ms is under the 300 ms hold the timer line shows, so the release comes first:
              // the timer is cancelled, the held press is posted at t=1000, and a copy of the
              // release follows at t=1200 as the second post.
              t.Send(RightMouseDown, { 100, 100 });
              t.Advance(200);
              t.Send(RightMouseUp, { 100, 100 });
          },
          { "copy 3", "timer 300", "swallow 3", "cancel timer", held, "copy 4",
            "post session 4 (100,100) n=2 c=1 ud=TVRK t=1200", "swallow 4" } },
        { "a press held past the hold time fires once and swallows its release",
          [](FakeEventTap &t, TriggerService &) {
              t.Send(RightMouseDown, { 100, 100 });
              // Splitting 300 into 299 and 1 shows the timer fires exactly at the hold time; the
              // extra 500 ms shows it fires once, after which the held copy is discarded and the
              // release only raises OnRelease and is swallowed.
              t.Advance(299);
              t.Advance(1);
              t.Advance(500);
              t.Send(RightMouseUp, { 100, 100 });
          },
          { "copy 3", "timer 300", "swallow 3", "discard 3", "OnTrigger", "OnRelease", "swallow 4" } },
        { "a drag of exactly 5 points holds on; one beyond replays press and drag at once",
          [](FakeEventTap &t, TriggerService &) {
              t.Send(RightMouseDown, { 100, 100 });
              // From (100,100) to (103,104) the movement is exactly 5 (a 3-4-5 triangle), which
              // stays within the limit, so the drag is swallowed; (104,104) is about 5.66 away,
              // which replays the press and posts the drag at once.
              t.Send(RightMouseDragged, { 103, 104 });
              t.Send(RightMouseDragged, { 104, 104 });
              // With the hold already ended, a later drag and the release pass unchanged, and the
              // 1000 ms advance fires nothing.
              t.Send(RightMouseDragged, { 130, 130 });
              t.Advance(1000);
              t.Send(RightMouseUp, { 130, 130 });
          },
          { "copy 3", "timer 300", "swallow 3", "swallow 7", "cancel timer", held, "copy 7",
            "post session 7 (104,104) n=3 c=1 ud=TVRK t=1000", "swallow 7", "pass 7", "pass 4" } },
        { "with the long right-click off and the extra button 3, only button 3 fires",
          [](FakeEventTap &t, TriggerService &s) {
              // These settings reach the tap only through a restart, which the log shows as
              // destroy and then create with the new buttons; right-button events and button 4
              // then pass, and button 3 triggers on press and releases on release.
              Settings::SetTriggerLongRightClick(false);
              Settings::SetTriggerMouseButton(3);
              s.Stop();
              s.Start();
              t.Send(RightMouseDown, { 100, 100 });
              t.Send(RightMouseDragged, { 200, 200 });
              t.Send(RightMouseUp, { 200, 200 });
              t.Send(OtherMouseDown, { 200, 200 }, 4);
              t.Send(OtherMouseUp, { 200, 200 }, 4);
              t.Send(OtherMouseDown, { 200, 200 }, 3);
              t.Send(OtherMouseUp, { 200, 200 }, 3);
          },
          { "destroy", "create right=0 other=3", "enable", "pass 3", "pass 7", "pass 4", "pass 25", "pass 26",
            "OnTrigger", "swallow 25", "OnRelease", "swallow 26" } },
        { "marked events pass untouched, whatever their type",
          [](FakeEventTap &t, TriggerService &s) {
              Settings::SetTriggerMouseButton(3);
              s.Stop();
              s.Start();
              // Even with every point claimed for redirection and the trigger button set to 3,
              // events carrying Marker are passed without a copy, a swallow or a timer, so the
              // 1000 ms advance adds nothing.
              s.ShouldRedirect = [](QPointF) { return true; };
              t.Log.clear();
              for (uint32_t type : { LeftMouseDown, LeftMouseUp, RightMouseDown, RightMouseUp, LeftMouseDragged,
                                     RightMouseDragged, OtherMouseDown, OtherMouseUp })
                  t.Send(type, { 100, 100 }, 3, TriggerService::Marker);
              t.Advance(1000);
          },
          { "pass 1", "pass 2", "pass 3", "pass 4", "pass 6", "pass 7", "pass 25", "pass 26" } },
        { "a left press the panel claims is posted afresh at the HID tap, with its drags and release",
          [](FakeEventTap &t, TriggerService &s) {
              // The claim is decided at the press: the press at x=10 is claimed, so its drag and
              // release follow it to the HID tap although they lie beyond x=50, while the later
              // press at x=90 passes.
              s.ShouldRedirect = [](QPointF point) { return point.x() < 50; };
              t.Send(LeftMouseDown, { 10, 10 });
              t.Send(LeftMouseDragged, { 80, 80 });
              t.Send(LeftMouseUp, { 90, 90 });
              t.Send(LeftMouseDown, { 90, 90 });
              t.Send(LeftMouseUp, { 90, 90 });
          },
          { "post hid 1 (10,10) n=1 c=1 ud=TVRK t=1000", "swallow 1", "post hid 6 (80,80) n=2 c=1 ud=TVRK t=1000",
            "swallow 6", "post hid 2 (90,90) n=3 c=1 ud=TVRK t=1000", "swallow 2", "pass 1", "pass 2" } },
        { "stopping while held drops the press; nothing fires later and the release passes",
          [](FakeEventTap &t, TriggerService &s) {
              t.Send(RightMouseDown, { 100, 100 });
              // Stop cancels the timer and discards the held copy before destroying the tap, so
              // the 1000 ms advance fires nothing and the release passes.
              s.Stop();
              t.Advance(1000);
              t.Send(RightMouseUp, { 100, 100 });
          },
          { "copy 3", "timer 300", "swallow 3", "cancel timer", "discard 3", "destroy", "pass 4" } },
        { "a second right press while held drops the older copy without posting it",
          [](FakeEventTap &t, TriggerService &) {
              t.Send(RightMouseDown, { 100, 100 });
              // The second press discards the first copy unposted and starts a fresh hold with its
              // own copy and timer.
              t.Send(RightMouseDown, { 100, 100 });
          },
          { "copy 3", "timer 300", "swallow 3", "cancel timer", "discard 3", "copy 3", "timer 300", "swallow 3" } },
        { "another button during the hold replays the held press",
          [](FakeEventTap &t, TriggerService &) {
              t.Send(RightMouseDown, { 100, 100 });
              // HoldInterrupted posts the held press, then passes itself; with the hold ended, the
              // release passes too.
              t.Send(HoldInterrupted, { 100, 100 });
              t.Advance(1000);
              t.Send(RightMouseUp, { 100, 100 });
          },
          { "copy 3", "timer 300", "swallow 3", "cancel timer", held, "pass 65536", "pass 4" } },
        { "the tap-disabled notices enable the tap again and pass",
          [](FakeEventTap &t, TriggerService &) {
              // Each notice re-enables the tap before it is passed on.
              t.Send(TapDisabledByTimeout, {});
              t.Send(TapDisabledByUserInput, {});
          },
          { "enable", "pass 4294967294", "enable", "pass 4294967295" } },
        { "a failure inside the handler lets the press pass and leaves nothing held",
          [](FakeEventTap &t, TriggerService &s) {
              // The copy is made before the hold time is read; the thrown error is caught inside
              // the handler, which lets the original press pass, starts no timer and holds
              // nothing, so the release passes too.
              s.SetHoldTimeReaderForTesting([]() -> int { throw std::runtime_error("unreadable"); });
              t.Send(RightMouseDown, { 100, 100 });
              t.Advance(1000);
              t.Send(RightMouseUp, { 100, 100 });
          },
          { "copy 3", "pass 3", "pass 4" } },
    };
    // Each case gets its own temporary home, tap and service, so settings written by one case,
    // such as button 3, cannot reach the next, and the fixture's service is not used here.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        TempHome caseHome;
        FakeEventTap caseTap;
        TriggerService caseService(caseTap, [](std::function<void()> callback) { callback(); });
        caseService.OnTrigger = [&] { caseTap.Log.append(QStringLiteral("OnTrigger")); };
        caseService.OnRelease = [&] { caseTap.Log.append(QStringLiteral("OnRelease")); };
        caseService.Start();
        caseTap.Log.clear();
        c.Run(caseTap, caseService);
        EXPECT_THAT(caseTap.Log, ElementsAreArray(c.Expected));
    }
}

TEST_F(TriggerServiceTest, HoldTimeIsReadAtEachPress)
{
    StartClean();
    // A stored 200 is used as it stands, while 0 and -5 both fall back to 300, and each press
    // reads the value again rather than keeping the first.
    for (int stored : { 200, 0, -5 }) {
        Settings::SetTriggerLongRightClickHoldMs(stored);
        tap.Send(RightMouseDown, { 10, 10 });
        tap.Send(RightMouseUp, { 10, 10 });
    }
    EXPECT_THAT(Lines(QStringLiteral("timer")), ElementsAreArray({ "timer 200", "timer 300", "timer 300" }));
}

TEST_F(TriggerServiceTest, StartInstallsTheTapOnlyWhenWantedAndNeverRemovesIt)
{
    Settings::SetTriggerLongRightClick(false);
    Settings::SetTriggerMouseButton(0);
    // With neither trigger wanted, neither Start nor RetryTap creates a tap.
    service.Start();
    service.RetryTap();
    EXPECT_FALSE(service.MouseTriggersWanted());
    EXPECT_TRUE(Lines(QStringLiteral("create")).isEmpty());

    // Read live from the preferences, while the tap keeps the copies of the last start.
    Settings::SetTriggerMouseButton(4);
    EXPECT_TRUE(service.MouseTriggersWanted());
    // MouseTriggersWanted already sees button 4, but RetryTap does not create the tap until Start
    // has run with these settings.
    service.RetryTap();
    EXPECT_TRUE(Lines(QStringLiteral("create")).isEmpty());

    tap.CreateSucceeds = false;
    // Trace: the failing Start and the failing RetryTap each log a create attempt, the first
    // succeeding RetryTap logs the third, and the next RetryTap and Start see a tap present and
    // log nothing, with no destroy at all.
    service.Start();
    service.RetryTap();
    EXPECT_FALSE(service.HasTap());
    tap.CreateSucceeds = true;
    service.RetryTap();
    service.RetryTap();
    service.Start();
    EXPECT_TRUE(service.HasTap());
    EXPECT_THAT(Lines(QStringLiteral("create|destroy")),
                ElementsAreArray({ "create right=0 other=4", "create right=0 other=4", "create right=0 other=4" }));
}

TEST_F(TriggerServiceTest, NoTapWhileUntrusted)
{
    // While accessibility is refused, Start and RetryTap create nothing; OpenAccessibilitySettings
    // reaches the fake exactly once.
    accessibility.Trusted = false;
    service.Start();
    service.RetryTap();
    EXPECT_FALSE(service.HasTap());
    EXPECT_TRUE(Lines(QStringLiteral("create")).isEmpty());
    EXPECT_FALSE(TriggerService::AXIsProcessTrusted());
    TriggerService::OpenAccessibilitySettings();
    EXPECT_EQ(accessibility.OpenCount, 1);
    // What the desktop's answer opens: the README beside the program, at its section on the mouse triggers.
    const QUrl url = Accessibility::SettingsUrl();
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_TRUE(url.path().endsWith(QStringLiteral("/README.md")));
    EXPECT_EQ(url.fragment(), QStringLiteral("mouse-triggers"));
}

TEST_F(TriggerServiceTest, HotkeyRegistersFromThePreferenceAndFiresOnTheMainThread)
{
    Settings::SetTriggerHotkey({ 49, 2048 });
    service.Start();
    EXPECT_TRUE(GlobalHotkeyService::IsRegistered());
    // The press reaches OnHotkey asynchronously, so the count is polled with WaitUntil instead of
    // being checked at once.
    hotKey.Press();
    EXPECT_TRUE(WaitUntil([&] { return hotkeys == 1; }));

    // A key of -1 means no hotkey: Stop then Start unregisters the old one, and the fake's log
    // shows exactly one register and one unregister.
    Settings::SetTriggerHotkey({ -1, 0 });
    service.Stop();
    service.Start();
    EXPECT_FALSE(GlobalHotkeyService::IsRegistered());
    EXPECT_THAT(hotKey.Log, ElementsAreArray({ "register 49:2048", "unregister" }));

    // A combination that cannot be had leaves no hot key, silently.
    hotKey.Accepts = false;
    Settings::SetTriggerHotkey({ 49, 4096 });
    service.Start();
    EXPECT_FALSE(GlobalHotkeyService::IsRegistered());
}

}
