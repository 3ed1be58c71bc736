#include "ProgramOnDisplay.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/Version.h"
#include "UI/Preferences/PreferencesHost.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"
#include "UI/Windows/AboutWindow.h"
#include "UI/Windows/ApplicationMenu.h"
#include "UI/Windows/UpdateDialog.h"
#include "UI/Windows/WelcomeWindowController.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QTabWidget>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
// Qt's event type of the same name is meant below.
#undef KeyRelease

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// Counts the key releases Qt delivers, so a test knows a key was handled before it looks at what it did. Each
// is counted once, where it enters (the window): on its way through the widgets it passes the filter again.
class ReleaseCounter : public QObject
{
public:
    int Releases = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::KeyRelease && watched->isWindowType()
            && !static_cast<QKeyEvent *>(event)->isAutoRepeat())
            ++Releases;
        return false;
    }
};

// Every window of ours under openbox, driven by XTest as a person uses the keyboard and the title bar.
class OwnWindowsTest : public TempHomeTest
{
protected:
    struct OurWindow
    {
        const char *Name;
        // Shows the window the way its menu item does, making it on first use; returns it.
        std::function<QWidget *()> Show;
    };

    void SetUp() override
    {
        TempHomeTest::SetUp();
        ASSERT_TRUE(windowManager.Start(ProgramEnvironment(home, qEnvironmentVariable("DISPLAY"))));
        ASSERT_TRUE(user.IsOpen());
        qApp->installEventFilter(&releases);
        UpdateDialog::SetInstallerForTesting([](auto, auto, auto) {});
    }

    void TearDown() override
    {
        qApp->removeEventFilter(&releases);
        UpdateDialog::ResetForTesting();
        AboutWindow::ResetForTesting();
        TempHomeTest::TearDown();
    }

    QList<OurWindow> Windows()
    {
        return {
            { "Preferences",
              [this]() -> QWidget * {
                  preferences.ShowPreferences();
                  return preferences.Preferences()->Window();
              } },
            { "About", []() -> QWidget * { return AboutWindow::Show(); } },
            { "Welcome",
              [this]() -> QWidget * {
                  welcome.ShowAndFocus();
                  return welcome.Window();
              } },
            { "Software Update",
              []() -> QWidget * {
                  UpdateDialog::Show(*Version::Parse(u"2.0"), {});
                  return UpdateDialog::Instance()->Window();
              } },
        };
    }

    // Shown, framed by openbox and holding the keyboard focus: XTest types to the window the X server has the
    // focus on, and Qt hands the keys to the window it last saw the focus come to, so both must be this one.
    bool Active(QWidget *window) const
    {
        return WaitUntil(
            [this, window] {
                return window->isVisible() && user.FocusedWindow() == window->winId()
                    && QApplication::activeWindow() == window;
            },
            30s);
    }

    // Holds the keys down in order, lets them go in reverse, and returns once Qt has handled the last release.
    void Chord(std::initializer_list<const char *> keys)
    {
        const int before = releases.Releases;
        for (const char *key : keys)
            user.Key(key, true);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            user.Key(*key, false);
        EXPECT_TRUE(WaitUntil([&] { return releases.Releases >= before + static_cast<int>(keys.size()); }));
    }

    Display *X() const { return user.Connection(); }

    // The ICCCM state the window manager gives the window: 1 normal, 3 iconic, 0 none.
    long WmState(QWidget *window) const
    {
        const Atom wmState = XInternAtom(X(), "WM_STATE", False);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        long state = 0;
        if (XGetWindowProperty(X(), window->winId(), wmState, 0, 2, False, AnyPropertyType, &type, &format, &count,
                               &after, &data)
                == Success
            && data && count > 0 && format == 32)
            state = reinterpret_cast<long *>(data)[0];
        if (data)
            XFree(data);
        return state;
    }

    // For failure messages: what the server and Qt know of the window.
    std::string Described(QWidget *window) const
    {
        XWindowAttributes attributes {};
        XGetWindowAttributes(X(), window->winId(), &attributes);
        Window root = 0, parent = 0, *children = nullptr;
        unsigned count = 0;
        XQueryTree(X(), window->winId(), &root, &parent, &children, &count);
        if (children)
            XFree(children);
        return "map state " + std::to_string(attributes.map_state) + ", WM_STATE " + std::to_string(WmState(window))
            + (parent == root ? ", not framed" : ", framed") + (window->isVisible() ? ", Qt: visible" : ", Qt: hidden")
            + (windowManager.Running() ? "" : ", openbox gone");
    }

    bool Viewable(QWidget *window) const
    {
        XWindowAttributes attributes;
        return XGetWindowAttributes(X(), window->winId(), &attributes) && attributes.map_state == IsViewable;
    }

    QuietOpenbox windowManager;
    XTestDriver user { QString::fromLocal8Bit(qgetenv("DISPLAY")) };
    ReleaseCounter releases;
    PreferencesHost preferences { PreferencesSeams {} };
    WelcomeWindowController welcome;
};

TEST_F(OwnWindowsTest, TheApplicationMenuShortcutsWorkInEveryWindow)
{
    int preferencesShown = 0, paletteShown = 0, quits = 0;
    ApplicationMenu::Commands commands;
    commands.ShowPreferences = [&] { ++preferencesShown; };
    commands.ShowCommandPalette = [&] { ++paletteShown; };
    commands.QuitApp = [&] { ++quits; };
    ApplicationMenu menu(commands);

    int expected = 0;
    for (const OurWindow &ours : Windows()) {
        SCOPED_TRACE(ours.Name);
        QWidget *window = ours.Show();
        ASSERT_TRUE(Active(window)) << Described(window);
        ++expected;
        Chord({ "Control_L", "comma" });
        EXPECT_EQ(preferencesShown, expected);
        Chord({ "Control_L", "Shift_L", "a" });
        EXPECT_EQ(paletteShown, expected);
        Chord({ "Control_L", "q" });
        EXPECT_EQ(quits, expected);
        window->hide();
    }
}

TEST_F(OwnWindowsTest, ControlWClosesPreferencesWhateverHasTheFocusButNotWithShift)
{
    preferences.ShowPreferences();
    PreferencesWindowController *controller = preferences.Preferences();
    PrefsWindow *window = controller->Window();
    ASSERT_TRUE(Active(window));
    // Right after the Appearance tab opens, its first pop-up button has the focus.
    controller->SelectTab(QStringLiteral("Appearance"));
    auto *popup = controller->TabView->currentWidget()->findChild<QComboBox *>();
    ASSERT_NE(popup, nullptr);
    ASSERT_FALSE(popup->isEditable());
    popup->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(WaitUntil([popup] { return popup->hasFocus(); }));
    const int selected = popup->currentIndex();

    Chord({ "Control_L", "Shift_L", "w" });
    EXPECT_TRUE(window->isVisible()) << "Ctrl+Shift+W is another command";
    Chord({ "Control_L", "w" });
    EXPECT_TRUE(WaitUntil([window] { return !window->isVisible(); }));
    EXPECT_EQ(popup->currentIndex(), selected) << "the pop-up button took no key";
}

TEST_F(OwnWindowsTest, AMinimizedWindowComesBackFromItsMenuItem)
{
    for (const OurWindow &ours : Windows()) {
        SCOPED_TRACE(ours.Name);
        QWidget *window = ours.Show();
        ASSERT_TRUE(Active(window)) << Described(window);
        ASSERT_TRUE(WaitUntil([&] { return WmState(window) == NormalState; }));

        // What the title bar's minimize button asks of the window manager.
        ASSERT_TRUE(XIconifyWindow(X(), window->winId(), DefaultScreen(X())));
        XSync(X(), False);
        // A person chooses the menu item long after; by then Qt too has learned from its own events that the
        // window is minimized, which is what showing it again goes by.
        ASSERT_TRUE(WaitUntil([&] {
            return WmState(window) == IconicState && !Viewable(window) && (window->windowState() & Qt::WindowMinimized);
        }));

        EXPECT_EQ(ours.Show(), window);
        EXPECT_TRUE(WaitUntil([&] { return WmState(window) == NormalState && Viewable(window); }))
            << "state " << WmState(window);
        EXPECT_TRUE(Active(window));
        // Qt learns the window manager's state from its own events, which may come in after the server's.
        EXPECT_TRUE(WaitUntil([&] { return !(window->windowState() & Qt::WindowMinimized); }));
        window->hide();
    }
}

TEST_F(OwnWindowsTest, TheWindowManagerIsNotOfferedMinimizeOrMaximize)
{
    // _MOTIF_WM_HINTS: flags, functions, decorations (the window managers that honour it leave the buttons out).
    constexpr long FunctionsFlag = 1, DecorationsFlag = 2;
    constexpr long FunctionAll = 1, FunctionMinimize = 8, FunctionMaximize = 16, FunctionClose = 32;
    constexpr long DecorationAll = 1, DecorationMinimize = 32, DecorationMaximize = 64;
    const Atom motif = XInternAtom(X(), "_MOTIF_WM_HINTS", False);
    for (const OurWindow &ours : Windows()) {
        SCOPED_TRACE(ours.Name);
        QWidget *window = ours.Show();
        ASSERT_TRUE(WaitUntil([&] { return Viewable(window); }, 30s)) << Described(window);
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char *data = nullptr;
        ASSERT_EQ(XGetWindowProperty(X(), window->winId(), motif, 0, 5, False, AnyPropertyType, &type, &format, &count,
                                     &after, &data),
                  Success);
        ASSERT_NE(data, nullptr);
        ASSERT_GE(count, 3u);
        const long *hints = reinterpret_cast<long *>(data);
        const long flags = hints[0], functions = hints[1], decorations = hints[2];
        XFree(data);
        ASSERT_TRUE(flags & FunctionsFlag);
        EXPECT_FALSE(functions & (FunctionAll | FunctionMinimize | FunctionMaximize));
        EXPECT_TRUE(functions & FunctionClose);
        ASSERT_TRUE(flags & DecorationsFlag);
        EXPECT_FALSE(decorations & (DecorationAll | DecorationMinimize | DecorationMaximize));
        window->hide();
    }
}

}
