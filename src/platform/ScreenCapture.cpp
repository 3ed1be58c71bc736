/*
 * Routes screen copies through a desktop ScreenCapture held in a FacilitySlot, falling back to
 * QScreen::grabWindow when that implementation returns none. QtCopyOnly declines every request, so
 * with it every copy is Qt's. GrabInto first tries the desktop's in-place copy, and otherwise
 * grabs a fresh image and paints it into the target.
 */
#include "platform/ScreenCapture.h"

#include "platform/FacilitySlot.h"

#include <QPainter>
#include <QPixmap>
#include <QScreen>

namespace {

class QtCopyOnly final : public ScreenCapture
{
public:
    std::optional<QImage> Copy(QScreen *, const QRect &) override { return std::nullopt; }
    std::optional<bool> CopyInto(QScreen *, const QRect &, QImage &, const QPoint &) override { return std::nullopt; }
};

FacilitySlot<ScreenCapture, QtCopyOnly> g_slot;
}

QImage ScreenCapture::Grab(QScreen *screen, const QRect &area)
{
    if (!screen || area.isEmpty())
        return {};
    if (std::optional<QImage> image = g_slot.Get().Copy(screen, area))
        return *image;
    return screen->grabWindow(0, area.x(), area.y(), area.width(), area.height()).toImage();
}

bool ScreenCapture::GrabInto(QScreen *screen, const QRect &area, QImage &target, const QPoint &at)
{
    if (!screen || area.isEmpty()
        || (target.format() != QImage::Format_RGB32 && target.format() != QImage::Format_ARGB32_Premultiplied))
        return false;
    if (const std::optional<bool> copied = g_slot.Get().CopyInto(screen, area, target, at))
        return *copied;
    const QImage image = Grab(screen, area);
    // A platform that hands back see-through pixels (the offscreen one) gets no copy in place: the caller draws
    // them over what belongs beneath.
    if (image.isNull() || image.hasAlphaChannel()
        || !QRect(QPoint(0, 0), target.size()).contains(QRect(at, image.size())))
        return false;
    // Painting at ratio 1 keeps `at` and the image in device pixels; at a ratio of 2 the painter
    // would otherwise place and size everything twice as large. The old ratio is restored
    // afterwards.
    const qreal ratio = target.devicePixelRatio();
    target.setDevicePixelRatio(1);
    QPainter painter(&target);
    // Source mode writes the pixels as they are rather than blending them with what the target
    // held.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    QImage unscaled = image;
    unscaled.setDevicePixelRatio(1);
    painter.drawImage(at, unscaled);
    painter.end();
    target.setDevicePixelRatio(ratio);
    return true;
}

void ScreenCapture::SetDesktop(ScreenCapture &(*desktop)()) { g_slot.SetDesktop(desktop); }
