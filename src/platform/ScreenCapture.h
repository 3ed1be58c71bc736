#pragma once

#include <QImage>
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

    // `area` is in the screen's logical coordinates, relative to its top-left (as QScreen::grabWindow takes it);
    // the image is in device pixels with the screen's device pixel ratio set, opaque. Null when nothing could be
    // read. On X11 a shared-memory copy, which costs a fraction of Qt's copy through the X connection.
    static QImage Grab(QScreen *screen, const QRect &area);
    // The desktop's copy, made on first use; given once at start-up. Without one every copy is Qt's.
    static void SetDesktop(ScreenCapture &(*desktop)());
};
