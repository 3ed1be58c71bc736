#include "UI/Panel/PopupSurface.h"

#include "UI/Panel/RoundedShape.h"
#include "platform/Compositor.h"
#include "platform/ScreenCapture.h"

#include <QBitmap>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <utility>

namespace {

// The blur is a smooth downscale and upscale: cheap, and soft enough to stand in for a desktop's frosted glass.
// Only the reduced copy is kept; the painter's smooth scaling does the upscale while drawing.
constexpr int BlurFactor = 8;

QRectF Scaled(const QRectF &rect, qreal factor)
{
    return QRectF(rect.topLeft() * factor, rect.size() * factor);
}

QImage Blurred(const QImage &source)
{
    if (source.isNull())
        return {};
    const QSize small(std::max(1, source.width() / BlurFactor), std::max(1, source.height() / BlurFactor));
    return source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}

PopupSurface::PopupSurface(QWidget *window, qreal radius)
    : QObject(window)
    , m_window(window)
    , m_radius(radius)
    , m_translucent(Compositor::IsRunning())
{
    setObjectName(QStringLiteral("PopupSurface"));
    window->setAutoFillBackground(false);
    if (m_translucent)
        window->setAttribute(Qt::WA_TranslucentBackground);
    window->installEventFilter(this);
}

PopupSurface *PopupSurface::Of(const QWidget *window)
{
    if (!window)
        return nullptr;
    return window->findChild<PopupSurface *>(QStringLiteral("PopupSurface"), Qt::FindDirectChildrenOnly);
}

void PopupSurface::SetRadius(qreal radius)
{
    m_radius = radius;
    UpdateMask();
    m_window->update();
}

void PopupSurface::PrepareToShow()
{
    if (m_translucent)
        return;
    DropBackdrop();
    CoverArea(m_window->geometry());
    UpdateMask();
}

void PopupSurface::SetGeometry(const QRect &frame)
{
    const bool moved = frame.topLeft() != m_window->geometry().topLeft();
    Place(frame);
    // A move alone repaints nothing, and the backdrop drawn last still shows what lay under the old position.
    if (moved && !m_translucent && m_window->isVisible())
        m_window->update();
}

void PopupSurface::Place(const QRect &frame)
{
    if (!m_translucent && m_window->isVisible())
        CoverArea(frame);
    m_window->setGeometry(frame);
    UpdateMask();
}

void PopupSurface::Move(const QPoint &topLeft)
{
    // Each step of a drag only gathers the backdrop; blurring and repainting it every step would lag the pointer.
    Place(QRect(topLeft, m_window->size()));
    m_moving = true;
}

void PopupSurface::EndMove()
{
    if (!m_moving)
        return;
    m_moving = false;
    if (!m_translucent && m_window->isVisible())
        m_window->update();
}

QPainterPath PopupSurface::Shape() const
{
    QPainterPath path;
    path.addRoundedRect(QRectF(m_window->rect()), m_radius, m_radius);
    return path;
}

QRectF PopupSurface::BackdropSource() const
{
    return QRectF(QPointF(m_window->geometry().topLeft() - m_backdropFrame.topLeft()), QSizeF(m_window->size()));
}

void PopupSurface::PaintBackdrop(QPainter &painter) const
{
    painter.save();
    const QRectF bounds(m_window->rect());
    if (m_translucent) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(bounds, Qt::transparent);
    } else if (!m_backdrop.isNull()) {
        const QRectF source = BackdropSource();
        painter.drawImage(bounds, m_backdrop, Scaled(source, m_backdrop.devicePixelRatio()));
    }
    painter.restore();
}

void PopupSurface::Paint(QPainter &painter, const QColor &fill, bool dark) const
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect bounds = m_window->rect();
    const QColor line = dark ? QColor(255, 255, 255, 31) : QColor(0, 0, 0, 26);
    if (m_translucent || m_backdrop.isNull()) {
        PaintBackdrop(painter);
        RoundedShape::Fill(painter, bounds, m_radius, fill);
        RoundedShape::Hairline(painter, bounds, m_radius, line);
        painter.restore();
        return;
    }
    if (m_blurred.isNull())
        m_blurred = Blurred(m_backdrop);
    const QRectF source = BackdropSource();
    // The source in the reduced copy's pixels: the backdrop's device pixels times the reduction.
    const QRectF device = Scaled(source, m_backdrop.devicePixelRatio());
    const qreal sx = qreal(m_blurred.width()) / m_backdrop.width();
    const qreal sy = qreal(m_blurred.height()) / m_backdrop.height();
    const QRectF reduced(device.x() * sx, device.y() * sy, device.width() * sx, device.height() * sy);
    // The blurred copy is opaque: drawn fully, it hides the plain backdrop inside the shape, and the fill can go
    // onto the reduced copy once instead of over every pixel of the window. A see-through painter needs the
    // layers one by one.
    const bool opaque = painter.opacity() >= 1.0;
    if (opaque && m_filledFor != fill.rgba()) {
        m_filled = m_blurred.copy();
        QPainter(&m_filled).fillRect(QRectF(QPointF(0, 0), m_filled.deviceIndependentSize()), fill);
        m_filledFor = fill.rgba();
    }
    if (opaque)
        RoundedShape::Edges(painter, bounds, m_radius, [&] { PaintBackdrop(painter); });
    else
        PaintBackdrop(painter);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    RoundedShape::DrawImage(painter, bounds, m_radius, opaque ? m_filled : m_blurred, reduced);
    painter.restore();
    if (!opaque)
        RoundedShape::Fill(painter, bounds, m_radius, fill);
    RoundedShape::Hairline(painter, bounds, m_radius, line);
    painter.restore();
}

bool PopupSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            UpdateMask();
            break;
        case QEvent::Hide:
            DropBackdrop();
            break;
        default:
            break;
        }
    }
    return QObject::eventFilter(watched, event);
}

void PopupSurface::CoverArea(const QRect &frame)
{
    if (frame.isEmpty())
        return;
    const qreal ratio = m_window->devicePixelRatioF();
    QImage next = TakeSpare(frame.size() * ratio);
    next.setDevicePixelRatio(ratio);
    next.fill(Qt::transparent);
    QPainter painter(&next);
    QRegion missing(frame);
    if (!m_backdrop.isNull()) {
        // What the window already covers cannot be grabbed again (it would show the window itself): keep it.
        const QRect kept = frame.intersected(m_backdropFrame);
        if (!kept.isEmpty()) {
            painter.drawImage(QRectF(kept.translated(-frame.topLeft())), m_backdrop,
                              Scaled(QRectF(kept.translated(-m_backdropFrame.topLeft())), m_backdrop.devicePixelRatio()));
            missing -= kept;
        }
    }
    // Only what some screen shows is grabbed: the part of a frame beyond every screen is never seen.
    for (QScreen *screen : QGuiApplication::screens()) {
        for (const QRect &missingArea : missing) {
            const QRect area = missingArea.intersected(screen->geometry());
            if (area.isEmpty())
                continue;
            const QRect local = area.translated(-screen->geometry().topLeft());
            const QImage grabbed = ScreenCapture::Grab(screen, local);
            if (!grabbed.isNull())
                painter.drawImage(QRectF(area.translated(-frame.topLeft())), grabbed, QRectF(grabbed.rect()));
        }
    }
    painter.end();
    SetBackdrop(std::move(next), frame);
}

void PopupSurface::UpdateMask()
{
    if (m_translucent)
        return;
    const QSize size = m_window->size();
    if (size == m_maskSize && m_radius == m_maskRadius)
        return;
    m_maskSize = size;
    m_maskRadius = m_radius;
    if (size.isEmpty()) {
        m_window->clearMask();
        return;
    }
    QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.fillPath(Shape(), Qt::black);
    }
    // Every pixel the antialiased shape touches stays, so the soft edge blends with the backdrop beneath.
    const QImage mask = coverage.createMaskFromColor(qRgba(0, 0, 0, 0), Qt::MaskInColor);
    m_window->setMask(QRegion(QBitmap::fromImage(mask)));
}

QImage PopupSurface::TakeSpare(const QSize &pixels)
{
    // A fresh panel-sized picture costs a page fault for every page its first writing touches, and each show
    // would wait for them: the last picture's memory is used again when the size is the same.
    QImage spare = std::exchange(m_spare, QImage());
    if (spare.size() == pixels && spare.format() == QImage::Format_ARGB32_Premultiplied)
        return spare;
    return QImage(pixels, QImage::Format_ARGB32_Premultiplied);
}

void PopupSurface::DropBackdrop()
{
    SetBackdrop(QImage(), QRect());
}

void PopupSurface::SetBackdrop(QImage backdrop, const QRect &frame)
{
    if (!m_backdrop.isNull())
        m_spare = std::move(m_backdrop);
    m_backdrop = std::move(backdrop);
    m_backdropFrame = frame;
    m_blurred = QImage();
    m_filled = QImage();
    m_filledFor.reset();
}
