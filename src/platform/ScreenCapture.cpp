#include "platform/ScreenCapture.h"

#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>

QImage ScreenCapture::Grab(QScreen *screen, const QRect &area)
{
    if (!screen || area.isEmpty())
        return {};
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (std::optional<QImage> image = X11ScreenCapture::Grab(screen, area))
            return *image;
    }
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}
