#include "PanelWindows.h"
#include "PreviewWindows.h"
#include "ProgramOnDisplay.h"
#include "QuietOpenbox.h"
#include "WaitUntil.h"

#include "platform/UserDefaults.h"

#include <QProcess>
#include <QRect>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The tool's and the window manager's environment: the program's on the display, through xcb.
QProcessEnvironment Environment(const std::map<std::string, std::string> &program)
{
    QProcessEnvironment environment;
    for (const auto &[name, value] : program)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    return environment;
}

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// The preferences window on a real X server with a window manager, driven by synthesized input, as a person
// uses it: the panel beside it must preview what the pointer rests on without ever taking the focus.
class PreferencesLivePreview : public ProgramOnDisplayTest
{
protected:
    explicit PreferencesLivePreview(QSize screen = QSize(1280, 800), int sectionColumns = 0)
        : ProgramOnDisplayTest({ .Screen = screen })
        , sectionColumns(sectionColumns)
    {
    }

    void SetUp() override
    {
        if (sectionColumns > 0) {
            UserDefaults stored(UserDefaults::Standard().FilePath());
            stored.SetInteger(QStringLiteral("Panel.SectionColumns"), sectionColumns);
            ASSERT_TRUE(stored.Synchronize());
        }
        ProgramOnDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        display.reset(XOpenDisplay(xvfb.Display().toLocal8Bit().constData()));
        ASSERT_NE(display, nullptr);
        windowManager.setProcessEnvironment(Environment(environment));
        windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        ASSERT_TRUE(windowManager.waitForStarted());
        ASSERT_TRUE(WaitUntil([&] { return QuietOpenbox::Announced(display.get()); }));

        tool.setProcessEnvironment(Environment(environment));
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(TAVRENK_BUILD_DIR "/bin/prefs-shots"), { QStringLiteral("--live") });
        ASSERT_TRUE(tool.waitForStarted());
        QString ready;
        ASSERT_TRUE(WaitUntil(
            [&] {
                ready = NextLine(QStringLiteral("ready "));
                return !ready.isEmpty();
            },
            std::chrono::seconds(30)));
        const QStringList numbers = ready.split(QLatin1Char(' ')).mid(1);
        ASSERT_EQ(numbers.size(), 6);
        preferences = numbers[0].toULong();
        digitBox = QRect(numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt(), numbers[4].toInt());
        panel = numbers[5].toULong();
        // Positions count only once openbox has framed the window.
        ASSERT_TRUE(WaitUntil([&] {
            Window root = 0, parent = 0, *children = nullptr;
            unsigned count = 0;
            if (!XQueryTree(display.get(), preferences, &root, &parent, &children, &count))
                return false;
            if (children)
                XFree(children);
            return parent != root;
        }));
    }

    void TearDown() override
    {
        tool.closeWriteChannel();
        if (!tool.waitForFinished(10000))
            tool.kill();
        tool.waitForFinished();
        windowManager.kill();
        windowManager.waitForFinished();
        display.reset();
    }

    // The first unread line starting with `prefix` (every line read is kept in `lines`).
    QString NextLine(const QString &prefix)
    {
        buffered += tool.readAllStandardOutput();
        while (buffered.contains('\n')) {
            const qsizetype end = buffered.indexOf('\n');
            lines << QString::fromUtf8(buffered.left(end));
            buffered.remove(0, end + 1);
        }
        while (read < lines.size()) {
            const QString line = lines[read++];
            if (line.startsWith(prefix))
                return line;
        }
        return {};
    }

    bool WaitForLine(const std::function<bool(const QString &)> &matches,
                     std::chrono::milliseconds deadline = std::chrono::seconds(10))
    {
        return WaitUntil(
            [&] {
                for (QString line = NextLine(QStringLiteral("theme ")); !line.isEmpty();
                     line = NextLine(QStringLiteral("theme "))) {
                    if (matches(line))
                        return true;
                }
                return false;
            },
            deadline);
    }

    void MoveTo(QPoint at)
    {
        XTestFakeMotionEvent(display.get(), -1, at.x(), at.y(), CurrentTime);
        XFlush(display.get());
    }

    // A point of the preferences window on the screen, as the server has it now.
    QPoint OnScreen(QPoint inWindow)
    {
        int x = 0, y = 0;
        Window child = None;
        XTranslateCoordinates(display.get(), preferences, DefaultRootWindow(display.get()), inWindow.x(), inWindow.y(),
                              &x, &y, &child);
        return { x, y };
    }

    void PressKey(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(display.get(), symbol);
        XTestFakeKeyEvent(display.get(), code, True, CurrentTime);
        XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
        XFlush(display.get());
    }

    static QString Field(const QString &line, const QString &name)
    {
        const QStringList parts = line.split(QLatin1Char(' '));
        const qsizetype at = parts.indexOf(name);
        return at >= 0 ? parts.value(at + 1) : QString();
    }

    // The child of the root that holds `window`: its frame when a window manager framed it.
    Window TopLevelOf(Window window) { return PanelWindows::TopLevelOf(display.get(), window); }

    // The window as the screen shows it (its frame without the X border); empty while it is not viewable.
    QRect OnScreenFrame(Window window)
    {
        window = TopLevelOf(window);
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display.get(), window, &attributes) || attributes.map_state != IsViewable)
            return {};
        // Inside the X border: openbox draws its own edge inside the frame and may push the border off-screen.
        return QRect(attributes.x + attributes.border_width, attributes.y + attributes.border_width, attributes.width,
                     attributes.height);
    }

    // The top-level window the pointer would hit at `at`.
    Window TopLevelAt(QPoint at)
    {
        MoveTo(at);
        Window root = 0, child = 0;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned mask = 0;
        XQueryPointer(display.get(), DefaultRootWindow(display.get()), &root, &child, &rootX, &rootY, &x, &y, &mask);
        return child;
    }

    const int sectionColumns;
    Window panel = None;
    std::unique_ptr<Display, DisplayCloser> display;
    QProcess windowManager;
    QProcess tool;
    QByteArray buffered;
    QStringList lines;
    qsizetype read = 0;
    Window preferences = None;
    QRect digitBox;
};

}

TEST_F(PreferencesLivePreview, ThemeItemsUnderThePointerPreviewAndEscapeEndsIt)
{
    // The list is opened by the program (a synthesized click's release races the list's own grab); the pointer
    // then moves over it as a person's would.
    tool.write("open\n");
    QString opened;
    ASSERT_TRUE(WaitUntil([&] {
        opened = NextLine(QStringLiteral("opened "));
        return !opened.isEmpty();
    }));
    const QStringList numbers = opened.split(QLatin1Char(' ')).mid(1);
    ASSERT_EQ(numbers.size(), 4);
    const QRect list(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    read = 0;
    // Resting on items of the open list previews them; the list stays open and the panel never takes the focus.
    QString previewed;
    for (int step = 0; step < 12 && previewed.isEmpty(); ++step) {
        MoveTo(QPoint(list.center().x(), list.top() + 8 + step * list.height() / 12));
        WaitForLine([&](const QString &line) {
            if (Field(line, QStringLiteral("theme")) != QLatin1String("Nord")
                && Field(line, QStringLiteral("open")) == "1")
                previewed = Field(line, QStringLiteral("theme"));
            return !previewed.isEmpty();
        });
    }
    ASSERT_FALSE(previewed.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();

    PressKey(XK_Escape);
    ASSERT_TRUE(WaitForLine([](const QString &line) {
        return Field(line, QStringLiteral("theme")) == QLatin1String("Nord")
            && Field(line, QStringLiteral("open")) == "0";
    })) << lines.join(QLatin1Char('\n')).toStdString();
    for (const QString &line : lines)
        EXPECT_NE(Field(line, QStringLiteral("panelActive")), "1") << line.toStdString();

    UserDefaults stored(UserDefaults::Standard().FilePath());
    EXPECT_EQ(stored.StringForKey(QStringLiteral("Panel.ThemeName")), QStringLiteral("Nord"));
}

TEST_F(PreferencesLivePreview, RestingOnTheDigitHintBoxPreviewsTheHints)
{
    // The preview starts on entering the box while the window is active: on a loaded machine the first entry
    // may come before the window is; leave the box and come back, as a hand would.
    bool shown = false;
    for (int step = 0; step < 10 && !shown; ++step) {
        MoveTo(OnScreen(digitBox.center() + QPoint(0, 40)));
        MoveTo(OnScreen(digitBox.center()));
        shown = WaitForLine([](const QString &line) { return Field(line, QStringLiteral("digits")) == "1"; },
                            std::chrono::seconds(2));
    }
    ASSERT_TRUE(shown) << lines.join(QLatin1Char('\n')).toStdString();
    MoveTo(QPoint(1200, 780));
    ASSERT_TRUE(WaitForLine([](const QString &line) { return Field(line, QStringLiteral("digits")) == "0"; }))
        << lines.join(QLatin1Char('\n')).toStdString();
}

namespace {

struct Screen
{
    const char *Name;
    QSize Size;
    int SectionColumns;
};

void PrintTo(const Screen &screen, std::ostream *out) { *out << screen.Name; }

// The preview never hides the window it previews for.
class PreviewBesideTheWindow : public PreferencesLivePreview, public testing::WithParamInterface<Screen>
{
protected:
    PreviewBesideTheWindow()
        : PreferencesLivePreview(GetParam().Size, GetParam().SectionColumns)
    {
    }
};

TEST_P(PreviewBesideTheWindow, NoOverlapAndTheWindowWholeOnTheScreen)
{
    const QRect screen(QPoint(0, 0), GetParam().Size);
    QRect window, preview;
    const bool arranged = WaitUntil(
        [&] {
            window = OnScreenFrame(preferences);
            preview = OnScreenFrame(panel);
            return !window.isEmpty() && !preview.isEmpty() && !window.intersects(preview) && screen.contains(window)
                && screen.contains(preview);
        },
        std::chrono::seconds(15));
    EXPECT_TRUE(arranged) << "window " << window.x() << "," << window.y() << " " << window.width() << "x"
                          << window.height() << "; panel " << preview.x() << "," << preview.y() << " "
                          << preview.width() << "x" << preview.height();
    // The "General" tab's header takes the pointer.
    EXPECT_EQ(TopLevelAt(OnScreen(QPoint(40, 20))), TopLevelOf(preferences));
}

INSTANTIATE_TEST_SUITE_P(Screens, PreviewBesideTheWindow,
                         testing::Values(Screen { "Laptop1280", QSize(1280, 800), 0 },
                                         Screen { "Desktop1920", QSize(1920, 1080), 0 }),
                         [](const testing::TestParamInfo<Screen> &info) { return std::string(info.param.Name); });

// A screen narrower than the window and the panel side by side, and not tall enough for the panel below it:
// the panel lies over the window but never over the tab bar or the controls, and the clicks there reach the
// window under it.
class PreviewOverTheWindow : public PreferencesLivePreview
{
protected:
    PreviewOverTheWindow()
        : PreferencesLivePreview(QSize(1024, 768), 1)
    {
    }
};

TEST_F(PreviewOverTheWindow, PassesClicksThroughAndLeavesTheTabBarAndControlsClear)
{
    const QRect screen(0, 0, 1024, 768);
    const std::optional<PreviewWindows::Places> places
        = PreviewWindows::WaitArranged(display.get(), preferences, panel);
    ASSERT_TRUE(places.has_value());
    const QRect window = places->Window, preview = places->Preview;
    SCOPED_TRACE(testing::Message() << "window " << window.x() << "," << window.y() << " " << window.width() << "x"
                                    << window.height() << "; panel " << preview.x() << "," << preview.y() << " "
                                    << preview.width() << "x" << preview.height());
    EXPECT_TRUE(screen.contains(window));
    EXPECT_TRUE(screen.contains(preview));
    ASSERT_TRUE(window.intersects(preview)) << "this screen has no room for both apart";
    // The tab bar and the digit-hint box (one of the controls) stay clear.
    EXPECT_FALSE(preview.intersects(QRect(OnScreen(QPoint(10, 10)), QSize(500, 30))));
    EXPECT_FALSE(preview.intersects(QRect(OnScreen(digitBox.topLeft()), digitBox.size())));

    // A point of the window under the panel: the pointer reaches the window's frame, not the panel.
    EXPECT_EQ(TopLevelAt(window.intersected(preview).center()), TopLevelOf(preferences));
}

}
