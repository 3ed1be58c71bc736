#pragma once

#include <QImage>
#include <QRect>

class QScreen;

// A copy of what a screen shows. GUI thread only.
class ScreenCapture
{
public:
    // `area` is in the screen's logical coordinates, relative to its top-left (as QScreen::grabWindow takes it);
    // the image is in device pixels with the screen's device pixel ratio set, opaque. Null when nothing could be
    // read. On X11 a shared-memory copy, which costs a fraction of Qt's copy through the X connection.
    static QImage Grab(QScreen *screen, const QRect &area);
};
