#include "AppProcess.h"
#include "ClipOwner.h"
#include "LineProcess.h"
#include "PanelWindows.h"
#include "ProgramOnDisplay.h"
#include "QuietOpenbox.h"
#include "SavedFiles.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/Settings.h"
#include "Services/TavrenkJsonContext.h"

#include <QFile>
#include <QJsonDocument>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// A viewable window of the process that holds the point, searched through the whole tree.
bool ProcessWindowIn(Display *display, Window window, long pid, int x, int y)
{
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
        return false;
    if (PanelWindows::CardinalProperty(display, window, "_NET_WM_PID") == pid) {
        int rootX = 0, rootY = 0;
        Window child = None;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &rootX, &rootY, &child);
        if (x >= rootX && y >= rootY && x < rootX + attributes.width && y < rootY + attributes.height)
            return true;
    }
    Window root = None, parent = None, *children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
        return false;
    bool found = false;
    for (unsigned int i = 0; i < count && !found; ++i)
        found = ProcessWindowIn(display, children[i], pid, x, y);
    if (children)
        XFree(children);
    return found;
}

// Windows of other clients (an owner's, the window manager's frames) come and go while the tree is walked.
bool ProcessWindowAt(Display *display, Window window, long pid, int x, int y)
{
    const PanelWindows::GoneWindowsIgnored goneWindows;
    return ProcessWindowIn(display, window, pid, x, y);
}

class MainRoadTest : public ProgramOnDisplayTest
{
protected:
    MainRoadTest()
        : ProgramOnDisplayTest({ .Screen = QSize(1280, 800), .WelcomeSeen = true })
    {
    }
    ~MainRoadTest() override
    {
        if (display)
            XCloseDisplay(display);
    }

    // A private desktop with openbox, a connection to look at it and a hand on it.
    void StartDesktop()
    {
        display = XOpenDisplay(xvfb.Display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
        hand = std::make_unique<XTestDriver>(xvfb.Display());
        ASSERT_TRUE(wm.Start(environment));
    }

    // The X keyboard focus is on a window of the process.
    bool KeyboardIsWith(long pid) const
    {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus != None && focus != PointerRoot
            && PanelWindows::CardinalProperty(display, focus, "_NET_WM_PID") == pid;
    }

    Display *display = nullptr;
    std::unique_ptr<XTestDriver> hand;
    QuietOpenbox wm;
};

}

// Copy a text, hold the right button over a text field, choose the row: the text lands in the field.
TEST_F(MainRoadTest, CopyHoldChooseAndThePasteLands)
{
    Settings::SetDefaultExpandedSections(1);
    StartDesktop();
    if (HasFatalFailure())
        return;

    LineProcess target;
    ASSERT_TRUE(target.Start(ClipOwner::HelperPath("paste_target"), {}, environment));
    const auto windowLine = target.WaitForLine("^window:");
    ASSERT_TRUE(windowLine);
    const Window field = windowLine->mid(7).toULong();

    ASSERT_TRUE(app.Start(environment));

    const QString alphaFile = home.Home() + "/alpha.txt";
    {
        QFile file(alphaFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("alpha");
    }
    LineProcess owner;
    ASSERT_TRUE(owner.Start(ClipOwner::HelperPath("clip_owner"), { "own", "text/plain;charset=utf-8", alphaFile },
                            environment));
    ASSERT_TRUE(owner.WaitForLine("^ready"));
    const QString historyFile = home.Data() + "/Tavrenk/clipboard.json";
    ASSERT_TRUE(WaitUntil([&] { return SavedFiles::HistoryTexts(historyFile).value(0) == "alpha"; }, 20s))
        << app.Output().constData();

    // Click the field and wait until it has the keyboard.
    ASSERT_TRUE(WaitUntil([&] {
        XWindowAttributes attributes;
        return XGetWindowAttributes(display, field, &attributes) && attributes.map_state == IsViewable;
    }));
    int x = 0, y = 0;
    Window child = None;
    XTranslateCoordinates(display, field, DefaultRootWindow(display), 150, 20, &x, &y, &child);
    hand->MoveTo(x, y);
    hand->Click(1, 30);
    ASSERT_TRUE(WaitUntil([&] {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(display, &focus, &revert);
        return focus == field;
    }));

    // A long right-click opens the panel at the pointer.
    hand->Button(3, true);
    const long pid = static_cast<long>(app.Pid());
    EXPECT_TRUE(WaitUntil([&] { return ProcessWindowAt(display, DefaultRootWindow(display), pid, x, y); }, 2s))
        << app.Output().constData();
    hand->Button(3, false);
    // The panel maps first and takes the keyboard right after; a key typed in between would go to the field.
    EXPECT_TRUE(WaitUntil([&] { return KeyboardIsWith(pid); }, 2s));

    // The first row's digit pastes its text into the field.
    hand->Key("1", true);
    hand->Key("1", false);
    EXPECT_TRUE(target.WaitForLine("^text:alpha$", 3s)) << app.Output().constData();

    // A short right click is still the field's own: its menu is asked for, and no panel opens.
    ASSERT_TRUE(WaitUntil([&] { return !ProcessWindowAt(display, DefaultRootWindow(display), pid, x, y); }, 2s));
    hand->Click(3, 50);
    EXPECT_TRUE(target.WaitForLine("^context-menu$", 3s)) << app.Output().constData();
    EXPECT_FALSE(ProcessWindowAt(display, DefaultRootWindow(display), pid, x, y));

    // A second copy runs only to say so.
    AppProcess second;
    ASSERT_TRUE(second.Start(environment));
    EXPECT_EQ(second.WaitForExit(10s), 0);
    EXPECT_TRUE(second.Output().contains("Tavrenk is already running."));

    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(3s), 0);
    EXPECT_EQ(SavedFiles::HistoryTexts(historyFile).value(0), "alpha");
    const QByteArray output = app.Output();
    for (const char *bad : { "QObject", "QSocketNotifier", "QBasicTimer", "terminate called" })
        EXPECT_FALSE(output.contains(bad)) << output.constData();
}

// A clipboard owner that never answers, and takes the clipboard again every second, cannot hold the panel back.
TEST_F(MainRoadTest, AnOwnerThatNeverAnswersDoesNotDelayThePanel)
{
    StartDesktop();
    if (HasFatalFailure())
        return;

    ASSERT_TRUE(app.Start(environment));
    const QString historyFile = home.Data() + "/Tavrenk/clipboard.json";
    const auto copy = [&](const QString &name, const QByteArray &text) {
        const QString path = home.Home() + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        auto owner = std::make_unique<LineProcess>();
        EXPECT_TRUE(owner->Start(ClipOwner::HelperPath("clip_owner"), { "own", "text/plain;charset=utf-8", path },
                                 environment));
        EXPECT_TRUE(owner->WaitForLine("^ready"));
        return owner;
    };
    auto before = copy("before.txt", "before");
    ASSERT_TRUE(WaitUntil([&] { return SavedFiles::HistoryTexts(historyFile).value(0) == "before"; }, 20s))
        << app.Output().constData();

    LineProcess silent;
    ASSERT_TRUE(silent.Start(ClipOwner::HelperPath("hostile_clip_owner"), { "silent" }, environment));
    ASSERT_TRUE(silent.WaitForLine("^ready$"));
    const long pid = static_cast<long>(app.Pid());
    for (int press = 0; press < 3; ++press) {
        SCOPED_TRACE(press);
        const int x = 300 + press * 200, y = 300;
        hand->MoveTo(x, y);
        hand->Button(3, true);
        EXPECT_TRUE(WaitUntil([&] { return ProcessWindowAt(display, DefaultRootWindow(display), pid, x, y); }, 1500ms))
            << app.Output().constData();
        hand->Button(3, false);
        // Under load the panel may be mapped before it holds the keyboard: Escape then went elsewhere.
        EXPECT_TRUE(WaitUntil([&] { return KeyboardIsWith(pid); }, 2s));
        hand->Key("Escape", true);
        hand->Key("Escape", false);
        ASSERT_TRUE(WaitUntil([&] { return !ProcessWindowAt(display, DefaultRootWindow(display), pid, x, y); }, 5s));
    }
    silent.Stop();

    auto after = copy("after.txt", "after");
    EXPECT_TRUE(WaitUntil([&] { return SavedFiles::HistoryTexts(historyFile).value(0) == "after"; }, 10s))
        << app.Output().constData();
    app.Signal(SIGTERM);
    EXPECT_EQ(app.WaitForExit(3s), 0);
}
