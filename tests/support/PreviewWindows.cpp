/*
 * Waits on the X server until the preferences window's frame and the preview panel stop moving,
 * and takes screen pictures through Picom. These compare the preview as shown with one painted
 * afresh. WaitStill polls both geometries until they have stayed the same for SettledMs.
 * NowAndAfresh reuses that wait after switching tabs away and back.
 */
#include "PreviewWindows.h"

#include "PanelWindows.h"
#include "Picom.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PrefsWindow.h"

#include <QColor>
#include <QElapsedTimer>
#include <QWidget>

#include <X11/Xlib.h>

#include <cstdlib>
#include <functional>

using namespace std::chrono_literals;

namespace {
// How long both must keep their places to count as arranged: longer than a window manager's answer to a move
// takes on a loaded machine.
constexpr int SettledMs = 300;
}

namespace PreviewWindows {

namespace {

std::optional<Places> WaitStill(Display *display, Window window, Window panel,
                                const std::function<bool(const Places &)> &believed)
{
    Places now, last;
    QElapsedTimer still;
    const bool settled = WaitUntil(
        [&] {
            // While the frame is the window itself, no window manager has framed it yet, so no
            // answer counts.
            const Window frame = PanelWindows::TopLevelOf(display, window);
            now.Window = PanelWindows::ViewableGeometry(display, frame);
            now.Preview = PanelWindows::ViewableGeometry(display, panel);
            if (frame == window || now.Window.isEmpty() || now.Preview.isEmpty() || !believed(now)) {
                // Any failed check restarts the count, so the stillness must be unbroken.
                still.invalidate();
                return false;
            }
            // A change in either place restarts the clock at the new places. With a move at 120 ms
            // and none after, the wait ends no sooner than 420 ms.
            if (!still.isValid() || now.Window != last.Window || now.Preview != last.Preview) {
                last = now;
                still.start();
            }
            return still.elapsed() >= SettledMs;
        },
        20s);
    // Once settled, now equals last, the places that held still.
    return settled ? std::optional<Places>(now) : std::nullopt;
}

}

std::optional<Places> WaitArranged(Display *display, const QWidget *window, const QWidget *panel)
{
    // Also where the program believes they are.
    return WaitStill(display, window->winId(), panel->winId(), [&](const Places &now) {
        // Compares the server's frame with frameGeometry and the panel with geometry, so the wait
        // also lasts until Qt knows the frame.
        return now.Window == window->frameGeometry() && now.Preview == panel->geometry();
    });
}

std::optional<Places> WaitArranged(Display *display, unsigned long window, unsigned long panel)
{
    // Another process's own idea of its places cannot be read, so any framed, viewable pair is
    // accepted.
    return WaitStill(display, window, panel, [](const Places &) { return true; });
}

std::optional<Pictures> NowAndAfresh(Display *display, PreferencesWindowController &prefs, const QWidget *panel,
                                     const Places &now)
{
    // The pointer on the window's title bar, where it lights nothing up in the panel.
    XWarpPointer(display, None, DefaultRootWindow(display), 0, 0, 0, 0, now.Window.center().x(), now.Window.y() + 4);
    // XSync makes the pointer move take effect before the picture is taken.
    XSync(display, False);
    Pictures pictures;
    pictures.Now = Picom::SettledScreen();
    prefs.SelectTab(QStringLiteral("General"));
    // Leaving Appearance must hide the preview; if it stays visible past the wait, the answer is
    // none.
    if (!WaitUntil([&] { return !panel->isVisible(); }))
        return std::nullopt;
    // This picture is thrown away: it only waits for the screen to settle without the preview.
    Picom::SettledScreen();
    prefs.SelectTab(QStringLiteral("Appearance"));
    const std::optional<Places> afresh = WaitArranged(display, prefs.Window(), panel);
    // Both places must match exactly, or the two pictures would not show the same area.
    if (!afresh || afresh->Window != now.Window || afresh->Preview != now.Preview)
        return std::nullopt;
    pictures.Afresh = Picom::SettledScreen();
    return pictures;
}

int LargestBlockDifference(const QImage &a, const QImage &b, const QRect &area)
{
    constexpr int Block = 8;
    int largest = 0;
    // Blocks of 8 start at the area's top-left, and a strip narrower than a block at the right or
    // bottom is not measured. For area (0, 0, 20×20), bottom is 19, so the tops are 0 and 8.
    for (int top = area.top(); top + Block <= area.bottom(); top += Block) {
        for (int left = area.left(); left + Block <= area.right(); left += Block) {
            int sum = 0;
            for (int y = top; y < top + Block; ++y) {
                for (int x = left; x < left + Block; ++x) {
                    const QColor p = a.pixelColor(x, y), q = b.pixelColor(x, y);
                    sum += std::abs(p.red() - q.red()) + std::abs(p.green() - q.green())
                        + std::abs(p.blue() - q.blue());
                }
            }
            // The sum over 64 pixels and 3 channels is averaged in integers: a block whose pixels
            // each differ by 30 in every channel gives 30.
            largest = std::max(largest, sum / (3 * Block * Block));
        }
    }
    return largest;
}

}
