#include "platform/ScreenCapture.h"

#include "platform/x11/X11ScreenCapture.h"

#include <QGuiApplication>
#include <QPainter>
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

bool ScreenCapture::GrabInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at)
{
    if (!screen || area.isEmpty()
        || (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (const std::optional<bool> copied = X11ScreenCapture::GrabInto(screen, area, target, at))
            return *copied;
    }
    const QImage image = Grab(screen, area);
    // A platform that hands back see-through pixels (the offscreen one) gets no copy in place: the caller draws
    // them over what belongs beneath.
    if (image.isNull() || image.hasAlphaChannel()
        || !QRect(QPoint(0, 0), target.size()).contains(QRect(at, image.size())))
        return false;
    const qreal ratio = target.devicePixelRatio();
    target.setDevicePixelRatio(1);
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QImage unscaled = image;
    unscaled.setDevicePixelRatio(1);
    painter.drawImage(at, unscaled);
    painter.end();
    target.setDevicePixelRatio(ratio);
    return true;
}
