#include "AppProcess.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XvfbServer.h"

#include "platform/UserDefaults.h"

#include <QProcess>
#include <QRect>

#include <X11/Xlib.h>
#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <memory>

namespace {

QProcessEnvironment Environment(const TempHome &home, const QString &display)
{
    auto base = AppProcess::BaseEnvironment();
    home.ApplyTo(base);
    base["DISPLAY"] = display.toStdString();
    base["QT_QPA_PLATFORM"] = "xcb";
    QProcessEnvironment environment;
    for (const auto &[name, value] : base)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    return environment;
}

struct DisplayCloser
{
    void operator()(Display *display) const { XCloseDisplay(display); }
};

// The preferences window on a real X server with a window manager, driven by synthesized input, as a person
// uses it: the panel beside it must preview what the pointer rests on without ever taking the focus.
class PreferencesLivePreview : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(xvfb.IsRunning()) << xvfb.Error().toStdString();
        display.reset(XOpenDisplay(xvfb.Display().toLocal8Bit().constData()));
        ASSERT_NE(display, nullptr);
        windowManager.setProcessEnvironment(Environment(home, xvfb.Display()));
        windowManager.start(QStringLiteral("openbox"), { QStringLiteral("--sm-disable") });
        ASSERT_TRUE(windowManager.waitForStarted());
        ASSERT_TRUE(WaitUntil([&] { return QuietOpenbox::Announced(display.get()); }));

        tool.setProcessEnvironment(Environment(home, xvfb.Display()));
        tool.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        tool.start(QStringLiteral(TAVRENK_BUILD_DIR "/bin/prefs-shots"), { QStringLiteral("--live") });
        ASSERT_TRUE(tool.waitForStarted());
        QString ready;
        ASSERT_TRUE(WaitUntil([&] {
            ready = NextLine(QStringLiteral("ready "));
            return !ready.isEmpty();
        }, std::chrono::seconds(30)));
        const QStringList numbers = ready.split(QLatin1Char(' ')).mid(1);
        ASSERT_EQ(numbers.size(), 5);
        preferences = numbers[0].toULong();
        digitBox = QRect(numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt(), numbers[4].toInt());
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
        return WaitUntil([&] {
            for (QString line = NextLine(QStringLiteral("theme ")); !line.isEmpty(); line = NextLine(QStringLiteral("theme "))) {
                if (matches(line))
                    return true;
            }
            return false;
        }, deadline);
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

    XvfbServer xvfb { 1280, 800 };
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
            if (Field(line, QStringLiteral("theme")) != QLatin1String("Nord") && Field(line, QStringLiteral("open")) == "1")
                previewed = Field(line, QStringLiteral("theme"));
            return !previewed.isEmpty();
        });
    }
    ASSERT_FALSE(previewed.isEmpty()) << lines.join(QLatin1Char('\n')).toStdString();

    PressKey(XK_Escape);
    ASSERT_TRUE(WaitForLine([](const QString &line) {
        return Field(line, QStringLiteral("theme")) == QLatin1String("Nord") && Field(line, QStringLiteral("open")) == "0";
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
