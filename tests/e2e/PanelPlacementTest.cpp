// The real program under openbox on screens of two sizes, every section expanded and full: wherever the panel
// opens (by the long right press at the top, middle and bottom of the screen, or centred by the hot key), and
// after its sections collapse and expand again, its whole frame lies on the screen, clear of its edges.
#include "../ui/LookShots.h"
#include "AppProcess.h"
#include "LongLists.h"
#include "PanelWindows.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "X11Scene.h"

#include "Services/Settings.h"
#include "platform/UserDefaults.h"

#include <QRect>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace std::chrono_literals;

namespace {

constexpr auto PanelFrame = &PanelWindows::Frame;

constexpr int Entries = 50;
// Alt+Space: key code 49 with the Option modifier.
constexpr int HotkeyCode = 49;
constexpr int HotkeyModifiers = 2048;

// The screen as the X server shows it, for a developer to look at, once the panel at `frame` has painted (the
// bare root is black).
QImage ScreenPicture(Display *display, int width, int height, const QRect &frame)
{
    WaitUntil(
        [&] {
            XImage *centre = XGetImage(display, DefaultRootWindow(display), frame.center().x(), frame.y() + 20, 1, 1,
                                       AllPlanes, ZPixmap);
            const bool painted = centre && (XGetPixel(centre, 0, 0) & 0xffffff) != 0;
            if (centre)
                XDestroyImage(centre);
            return painted;
        },
        3s);
    XImage *grabbed
        = XGetImage(display, DefaultRootWindow(display), 0, 0, unsigned(width), unsigned(height), AllPlanes, ZPixmap);
    if (!grabbed)
        return {};
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, QRgb(XGetPixel(grabbed, x, y)) | 0xff000000u);
    XDestroyImage(grabbed);
    return image;
}

class PanelPlacementTest : public TempHomeTest
{
protected:
    void Seed()
    {
        Settings::SetDefaultExpandedSections(127);
        Settings::SetWelcomeShown(true);
        Settings::SetTriggerHotkey({ HotkeyCode, HotkeyModifiers });
        ASSERT_TRUE(UserDefaults::Standard().Synchronize());
        ASSERT_TRUE(LongLists::Write(Entries));
    }
};

}

TEST_F(PanelPlacementTest, FullPanelStaysOnTheScreen)
{
    const PanelWindows::GoneWindowsIgnored goneWindows;
    Seed();
    struct Screen
    {
        int Width;
        int Height;
    };
    for (const Screen screen : { Screen { 1280, 800 }, Screen { 1920, 1080 } }) {
        SCOPED_TRACE(testing::Message() << screen.Width << "x" << screen.Height);
        // The screen less the panel's 8-pixel margin on every side.
        const QRect area = QRect(0, 0, screen.Width, screen.Height).adjusted(8, 8, -8, -8);
        XvfbServer::Options options;
        options.Width = screen.Width;
        options.Height = screen.Height;
        X11Scene scene(home, options);
        ASSERT_TRUE(scene.IsReady()) << scene.Error().toStdString();
        Display *display = XOpenDisplay(scene.Server().Display().toLocal8Bit().constData());
        ASSERT_NE(display, nullptr);
        XTestDriver &hand = scene.Driver();
        QuietOpenbox wm;
        ASSERT_TRUE(wm.Start(scene.Environment()));
        AppProcess app;
        ASSERT_TRUE(app.Start(scene.Environment()));
        const long pid = long(app.Pid());

        std::optional<QRect> frame;
        auto expectInside = [&](const char *when) {
            frame = PanelFrame(display, pid);
            ASSERT_TRUE(frame) << when;
            EXPECT_TRUE(area.contains(*frame))
                << when << ": " << frame->x() << "," << frame->y() << " " << frame->width() << "x" << frame->height();
        };
        // From expanded sections: Escape collapses them, a second one hides the panel.
        auto hide = [&] {
            const std::optional<QRect> before = PanelFrame(display, pid);
            hand.Tap("Escape");
            ASSERT_TRUE(WaitUntil([&] { return PanelFrame(display, pid) != before; }, 3s));
            hand.Tap("Escape");
            ASSERT_TRUE(WaitUntil([&] { return !PanelFrame(display, pid); }, 3s));
        };

        const struct Row
        {
            const char *Where;
            int Y;
        } rows[] = { { "top", 4 }, { "middle", screen.Height / 2 }, { "bottom", screen.Height - 4 } };
        for (const Row &row : rows) {
            SCOPED_TRACE(row.Where);
            hand.MoveTo(screen.Width / 2, row.Y);
            // The first press may come before the program listens; each try holds until the panel shows.
            ASSERT_TRUE(WaitUntil(
                [&] {
                    hand.Button(3, true);
                    const bool shown = WaitUntil([&] { return PanelFrame(display, pid).has_value(); }, 3s);
                    hand.Button(3, false);
                    return shown;
                },
                30s))
                << app.Output().constData();
            // The full panel once it took its final size.
            ASSERT_TRUE(
                WaitUntil([&] { return PanelFrame(display, pid) && PanelFrame(display, pid)->height() > 400; }));
            expectInside("opened");
            const QRect opened = *frame;
            SaveLookShot(
                ScreenPicture(display, screen.Width, screen.Height, *frame),
                QStringLiteral("panel-placement-%1x%2-%3").arg(screen.Width).arg(screen.Height).arg(row.Where));

            hand.Tap("Escape");
            ASSERT_TRUE(WaitUntil([&] { return PanelFrame(display, pid) && PanelFrame(display, pid) != opened; }, 3s));
            expectInside("collapsed");
            // The Clipboard section's letter expands it again while the panel is up.
            hand.Tap("c");
            ASSERT_TRUE(WaitUntil(
                [&] {
                    const std::optional<QRect> now = PanelFrame(display, pid);
                    return now && now->height() > frame->height();
                },
                3s));
            expectInside("expanded again");
            hide();
        }

        // The hot key's centred show.
        hand.Key("Alt_L", true);
        hand.Tap("space");
        hand.Key("Alt_L", false);
        ASSERT_TRUE(
            WaitUntil([&] { return PanelFrame(display, pid) && PanelFrame(display, pid)->height() > 400; }, 5s));
        expectInside("centred");
        SaveLookShot(ScreenPicture(display, screen.Width, screen.Height, *frame),
                     QStringLiteral("panel-placement-%1x%2-centred").arg(screen.Width).arg(screen.Height));
        hide();

        app.Signal(SIGTERM);
        EXPECT_EQ(app.WaitForExit(5s), 0);
        XCloseDisplay(display);
    }
}
