/*
 * End-to-end tests of the global hotkey and of the trust check on an X11Scene. The scene holds a
 * host process driven by text commands, a recorder window that logs the key events it receives,
 * and a driver that injects keys. HotkeyTest starts the host with a hotkey setting, plays key
 * chords under each lock state, and counts the host's "hotkey" lines. It also checks whether the
 * space presses reached the recorder. TrustTest starts the host under several server options and
 * environments and compares its trusted answer with the expected one.
 */
#include "TempHome.h"
#include "X11Scene.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

class HotkeyTest : public TempHomeTest
{
protected:
    // The scene must be ready and the recorder running before the host starts with the hotkey
    // command.
    void Boot(int keyCode, int modifiers)
    {
        scene = std::make_unique<X11Scene>(home);
        ASSERT_TRUE(scene->IsReady()) << scene->Error().toStdString();
        ASSERT_TRUE(scene->StartRecorder());
        ASSERT_TRUE(scene->StartHost({ QStringLiteral("set hotkey %1 %2").arg(keyCode).arg(modifiers) }));
    }

    // Modifiers go down in list order, then space is pressed and released after holdMs, then the
    // modifiers come up in the same order.
    void Chord(const QStringList &modifiers, int holdMs = 30)
    {
        for (const QString &modifier : modifiers)
            scene->Driver().Key(modifier.toLatin1().constData(), true);
        scene->Driver().Key("space", true);
        scene->Driver().Key("space", false, holdMs);
        for (const QString &modifier : modifiers)
            scene->Driver().Key(modifier.toLatin1().constData(), false);
    }

    // A press and release toggles the lock, so two calls put it back as it was.
    void ToggleLock(const char *lock)
    {
        scene->Driver().Key(lock, true);
        scene->Driver().Key(lock, false);
    }

    // Counts every hotkey line the host has printed so far, not just new ones.
    int HotkeyCount() { return static_cast<int>(scene->Host().Lines().filter(QRegularExpression("^hotkey$")).size()); }

    void TearDown() override
    {
        // Probe runs only on a scene that is still ready; a scene the test already reset is
        // skipped.
        if (scene && scene->IsReady())
            scene->Probe();
        scene.reset();
    }

    std::unique_ptr<X11Scene> scene;
};

TEST_F(HotkeyTest, EveryOfferedCombinationFiresOnceWithAnyLocks)
{
    struct Combination
    {
        int Modifiers;
        QStringList Keys;
    };
    // Each modifier value is paired with the keys held for it; 6144 is 2048 plus 4096, held as
    // Super_L with Alt_L.
    const Combination combinations[] = {
        { 2048, { QStringLiteral("Alt_L") } },
        { 4096, { QStringLiteral("Super_L") } },
        { 6144, { QStringLiteral("Super_L"), QStringLiteral("Alt_L") } },
        { 2304, { QStringLiteral("Control_L"), QStringLiteral("Alt_L") } },
    };
    for (const Combination &combination : combinations) {
        SCOPED_TRACE(combination.Modifiers);
        Boot(49, combination.Modifiers);
        int expected = 0;
        // Four lock states, where "both" turns Caps_Lock and Num_Lock on together.
        for (const char *locks : { "", "Caps_Lock", "Num_Lock", "both" }) {
            SCOPED_TRACE(locks);
            const bool caps = !std::strcmp(locks, "Caps_Lock") || !std::strcmp(locks, "both");
            const bool num = !std::strcmp(locks, "Num_Lock") || !std::strcmp(locks, "both");
            // Locks are turned on before the chord and off after it, so each state starts from
            // neither lock set.
            if (caps)
                ToggleLock("Caps_Lock");
            if (num)
                ToggleLock("Num_Lock");
            Chord(combination.Keys);
            ++expected;
            EXPECT_TRUE(scene->Host().WaitForLine(QStringLiteral("^hotkey$")));
            if (caps)
                ToggleLock("Caps_Lock");
            if (num)
                ToggleLock("Num_Lock");
        }
        // One hotkey line for each chord played, so no lock state fired twice or not at all.
        EXPECT_EQ(HotkeyCount(), expected);
        // No space event reaches the recorder window while the hotkey is registered.
        EXPECT_EQ(scene->Recorder().Lines().filter(QRegularExpression("keysym=space")).size(), 0);
        scene->Probe();
        // Each combination gets a fresh scene and host, booted again at the top of the loop.
        scene.reset();
    }
}

TEST_F(HotkeyTest, HeldKeyFiresOnce)
{
    Boot(49, 2048);
    // Space is held for a full second this time.
    Chord({ QStringLiteral("Alt_L") }, 1000);
    ASSERT_TRUE(scene->Host().WaitForLine(QStringLiteral("^hotkey$")));
    // A second press afterwards: its line comes after any a repeat would have caused.
    Chord({ QStringLiteral("Alt_L") });
    ASSERT_TRUE(scene->Host().WaitForLine(QStringLiteral("^hotkey$")));
    // Two chords, two lines: the long hold counted once.
    EXPECT_EQ(HotkeyCount(), 2);
}

TEST_F(HotkeyTest, CombinationTakenElsewhereIsSilentlyNotRegistered)
{
    scene = std::make_unique<X11Scene>(home);
    ASSERT_TRUE(scene->IsReady());
    ASSERT_TRUE(scene->StartRecorder());
    // A second client on the same display grabs the key before the host starts.
    Display *other = XOpenDisplay(scene->Server().AppDisplay().toLocal8Bit().constData());
    ASSERT_NE(other, nullptr);
    XGrabKey(other, XKeysymToKeycode(other, XK_space), Mod1Mask, DefaultRootWindow(other), True, GrabModeAsync,
             GrabModeAsync);
    XSync(other, False);
    // The host starts after the grab is in place, so its own registration meets a combination
    // already taken.
    ASSERT_TRUE(scene->StartHost({ QStringLiteral("set hotkey 49 2048") }));
    Chord({ QStringLiteral("Alt_L") });
    XSync(other, False);
    // The round trip to the host comes after the chord, so the count below reflects that chord.
    EXPECT_TRUE(scene->Ask(QStringLiteral("pointer"), QStringLiteral("^pointer")));
    // No hotkey line, and the host went on answering.
    EXPECT_EQ(HotkeyCount(), 0);
    XCloseDisplay(other);
    // Nothing of ours is left grabbed: the lock variants the other client did not hold reach the window.
    ToggleLock("Caps_Lock");
    // Only lines written after this point count for the wait below.
    scene->Recorder().SkipToEnd();
    Chord({ QStringLiteral("Alt_L") });
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^key-press keysym=space")));
    ToggleLock("Caps_Lock");
}

TEST_F(HotkeyTest, TurningTheHotkeyOffReleasesTheKey)
{
    Boot(49, 2048);
    Chord({ QStringLiteral("Alt_L") });
    ASSERT_TRUE(scene->Host().WaitForLine(QStringLiteral("^hotkey$")));
    // A key code of -1 is the command that turns the hotkey off here. The stop and start that
    // follow restart the host's work with it off.
    ASSERT_TRUE(scene->Ask(QStringLiteral("set hotkey -1 0"), QStringLiteral("^set ")));
    ASSERT_TRUE(scene->Ask(QStringLiteral("stop"), QStringLiteral("^stopped")));
    ASSERT_TRUE(scene->Ask(QStringLiteral("start"), QStringLiteral("^started")));
    scene->Recorder().SkipToEnd();
    Chord({ QStringLiteral("Alt_L") });
    // With the hotkey off, the space press now reaches the recorder window.
    EXPECT_TRUE(scene->Recorder().WaitForLine(QStringLiteral("^key-press keysym=space")));
    EXPECT_EQ(HotkeyCount(), 1);
}

class TrustTest : public TempHomeTest
{
};

TEST_F(TrustTest, TrustedOnlyInAnX11SessionWithTheExtensions)
{
    struct Case
    {
        const char *Name;
        QStringList ServerArguments;
        std::map<std::string, std::string> Environment;
        bool Trusted;
    };
    // Each case gives extra Xvfb arguments, environment overrides for the host, and whether the
    // host is expected to report itself trusted.
    const Case cases[] = {
        { "a plain Xvfb", {}, {}, true },
        { "no display", {}, { { "DISPLAY", "" } }, false },
        { "no XTest", { QStringLiteral("-extension"), QStringLiteral("XTEST") }, {}, false },
        { "a Wayland session", {}, { { "XDG_SESSION_TYPE", "wayland" } }, false },
        { "a Wayland display", {}, { { "WAYLAND_DISPLAY", "wayland-0" } }, false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        XvfbServer::Options options;
        // Passed to the X server, for instance to start it without the XTEST extension.
        options.ExtraArguments = c.ServerArguments;
        X11Scene scene(home, options);
        ASSERT_TRUE(scene.IsReady()) << scene.Error().toStdString();
        ASSERT_TRUE(scene.StartHost({ QStringLiteral("set hold 500") }, c.Trusted, {}, c.Environment));
        // The host answers 1 or 0, and the retry reply shows the matching tap value.
        EXPECT_TRUE(scene.Ask(QStringLiteral("trusted"), QStringLiteral("^trusted %1$").arg(c.Trusted ? 1 : 0)));
        EXPECT_TRUE(scene.Ask(QStringLiteral("retry"), QStringLiteral("^retried tap=%1").arg(c.Trusted ? 1 : 0)));
    }
}

}
