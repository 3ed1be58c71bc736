#pragma once

#include <QImage>
#include <QRect>
#include <QString>

#include <optional>

struct _XDisplay;
class PreferencesWindowController;
class QWidget;

// The preferences window and its live preview as the X server shows them.
namespace PreviewWindows {

struct Places
{
    // The window's frame, as the window manager put it.
    QRect Window;
    QRect Preview;
};

// Where both are once the window manager has framed the window and neither has moved for a while; none when
// that does not happen in time.
std::optional<Places> WaitArranged(_XDisplay *display, const QWidget *window, const QWidget *panel);
// The same for the windows of another process, by their X ids.
std::optional<Places> WaitArranged(_XDisplay *display, unsigned long window, unsigned long panel);

// The screen as it shows the preview now (at `now`), and once the Appearance tab has been left and chosen again
// as a person would, the window having long painted where the panel was: the preview painted afresh. None when
// the fresh one does not come to the same places.
struct Pictures
{
    QImage Now;
    QImage Afresh;
};
std::optional<Pictures> NowAndAfresh(_XDisplay *display, PreferencesWindowController &prefs, const QWidget *panel,
                                     const Places &now);

// The largest difference between two pictures of the same area, averaged over blocks of a few pixels: a ghost
// of a label or an icon, or a darker backdrop, stands out in its block; the noise of a blur does not.
int LargestBlockDifference(const QImage &a, const QImage &b, const QRect &area);

}
