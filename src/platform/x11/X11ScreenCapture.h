#pragma once

#include <QImage>

#include <optional>

class QPoint;
class QRect;
class QScreen;

// Copies of the root window through MIT-SHM on Qt's own xcb connection: the server writes the pixels straight
// into memory shared with it, with no image data on the socket. GUI thread only (Qt's connection is used).
namespace X11ScreenCapture {

// The same arguments and result as ScreenCapture::Grab. Nothing when shared memory cannot serve this display
// (decided at the first grab, logged once; also an area wholly outside the root window): copy the screen Qt's way then.
// A null image when the connection has broken.
std::optional<QImage> Grab(QScreen *screen, const QRect &area);

// As ScreenCapture::GrabInto; nothing when shared memory cannot serve this display.
std::optional<bool> GrabInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at);
}
