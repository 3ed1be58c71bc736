#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>

#include <optional>

class QScreen;

// A copy of what a screen shows. GUI thread only.
class ScreenCapture
{
public:
    virtual ~ScreenCapture() = default;

    // The desktop's own copy, with Grab's arguments and result; none when it cannot serve this one, which Qt then
    // copies.
    virtual std::optional<QImage> Copy(QScreen *screen, const QRect &area) = 0;
    // The desktop's own copy into a kept picture, with GrabInto's arguments and result; none when it cannot serve
    // this one.
    virtual std::optional<bool> CopyInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at) = 0;

    // `area` is in the screen's logical coordinates, relative to its top-left (as QScreen::grabWindow takes it);
    // the image is in device pixels with the screen's device pixel ratio set, opaque. Null when nothing could be
    // read. On X11 a shared-memory copy, which costs a fraction of Qt's copy through the X connection.
    static QImage Grab(QScreen *screen, const QRect &area);
    // The same copy written into `target` with its top-left at `at` (device pixels), so a picture kept from an
    // earlier copy is used again without a new one's allocation and a second pass over the pixels. `target` holds
    // 32-bit pixels (RGB32 or premultiplied ARGB); false, with `target` untouched, when the copy does not fit in
    // it, nothing could be read or what was read is not opaque.
    static bool GrabInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at);
    // The desktop's copy, made on first use; given once at start-up. Without one every copy is Qt's.
    static void SetDesktop(ScreenCapture &(*desktop)());
};
