#include "UI/Panel/PopupSurface.h"

#include "UI/Panel/RoundedShape.h"
#include "platform/Compositor.h"
#include "platform/ScreenCapture.h"
#include "platform/SerialWorker.h"

#include <QApplication>
#include <QBitmap>
#include <QBrush>
#include <QEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QPixmap>
#include <QRegion>
#include <QScreen>
#include <QTransform>
#include <QWidget>
#include <QWindow>

#include <cmath>
#include <utility>

namespace {

// The blur is a smooth downscale and upscale: cheap, and soft enough to stand in for a desktop's frosted glass.
// Only the reduced copy is kept; the painter's smooth scaling does the upscale while drawing.
constexpr int BlurFactor = 8;

QRectF Scaled(const QRectF &rect, qreal factor) { return QRectF(rect.topLeft() * factor, rect.size() * factor); }

QImage Blurred(const QImage &source)
{
    if (source.isNull())
        return {};
    const QSize small(std::max(1, source.width() / BlurFactor), std::max(1, source.height() / BlurFactor));
    return source.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

// The part of the reduced copy that stands for `device`, the window's area in the backdrop's device pixels.
QRectF ReducedSource(const QRectF &device, const QImage &backdrop, const QImage &blurred)
{
    const qreal sx = qreal(blurred.width()) / backdrop.width();
    const qreal sy = qreal(blurred.height()) / backdrop.height();
    return QRectF(device.x() * sx, device.y() * sy, device.width() * sx, device.height() * sy);
}

QImage FilledCopy(const QImage &blurred, QRgb fill)
{
    QImage filled = blurred.copy();
    QPainter(&filled).fillRect(QRectF(QPointF(0, 0), filled.deviceIndependentSize()), QColor::fromRgba(fill));
    return filled;
}

// The opaque backdrop of the shape: the plain backdrop where the shape does not cover its corners, the filled
// blurred copy, smoothly scaled up, inside it. Keeps nothing, so it may run on any thread.
void DrawBackdropLayer(QPainter &painter, const QRect &bounds, qreal radius, const QImage &backdrop,
                       const QRectF &source, const QImage &filled, const QRectF &reduced)
{
    RoundedShape::Edges(painter, bounds, radius, [&] { painter.drawImage(QRectF(bounds), backdrop, source); });
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    RoundedShape::DrawImage(painter, bounds, radius, filled, reduced);
    painter.restore();
}

// Every pixel a rounded rectangle of this size touches, read from its antialiased drawing.
QRegion Coverage(const QSize &size, qreal radius)
{
    QImage coverage(size, QImage::Format_ARGB32_Premultiplied);
    coverage.fill(Qt::transparent);
    {
        QPainter painter(&coverage);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
        painter.fillPath(path, Qt::black);
    }
    return QRegion(QBitmap::fromImage(coverage.createMaskFromColor(qRgba(0, 0, 0, 0), Qt::MaskInColor)));
}

// Has this program's other windows paint what they show in `area` now. Where the window has just moved or shrunk
// away, the X server keeps its old pixels until the windows beneath repaint, and a copy of the screen would show
// the window's own ghost.
void PaintOwnWindowsBeneath(const QWidget *window, const QRegion &area)
{
    for (QWidget *other : QApplication::topLevelWidgets()) {
        if (other == window || !other->isVisible())
            continue;
        const QRegion beneath = area.translated(-other->mapToGlobal(QPoint(0, 0))) & other->rect();
        if (!beneath.isEmpty())
            other->repaint(beneath);
    }
}

// The same region for any size, drawn only as large as its corners: between them every pixel is touched, and each
// corner touches what the corner of a small rounded rectangle with the same arc touches.
QRegion ShapeRegion(const QSize &size, qreal radius)
{
    const int c = std::max(1, int(std::ceil(radius)));
    const int w = size.width();
    const int h = size.height();
    if (w <= 2 * c + 1 || h <= 2 * c + 1)
        return Coverage(size, radius);
    const int side = 2 * c + 1;
    const QRegion small = Coverage(QSize(side, side), radius);
    QRegion region = QRegion(c, 0, w - 2 * c, h) + QRegion(0, c, w, h - 2 * c);
    const QPoint corners[][2] = {
        { QPoint(0, 0), QPoint(0, 0) },
        { QPoint(side - c, 0), QPoint(w - c, 0) },
        { QPoint(0, side - c), QPoint(0, h - c) },
        { QPoint(side - c, side - c), QPoint(w - c, h - c) },
    };
    for (const auto &[from, to] : corners)
        region += (small & QRect(from, QSize(c, c))).translated(to - from);
    return region;
}
}

struct PopupSurface::Composed
{
    QImage Blurred;
    QImage Filled;
    QRgb FilledFor = 0;
    QImage Layer;
    QRect Geometry;
    qreal Ratio = 0;
    qreal Radius = -1;
};

PopupSurface::PopupSurface(QWidget *window, qreal radius)
    : QObject(window)
    , m_window(window)
    , m_radius(radius)
    , m_translucent(Compositor::IsRunning())
{
    setObjectName(QStringLiteral("PopupSurface"));
    window->setAutoFillBackground(false);
    // Qt would fill the window's background before every paint, one more pass over all its pixels: the surface
    // covers them itself (FillBackground where it does not).
    window->setAttribute(m_translucent ? Qt::WA_TranslucentBackground : Qt::WA_NoSystemBackground);
    window->installEventFilter(this);
}

PopupSurface *PopupSurface::Of(const QWidget *window)
{
    if (!window)
        return nullptr;
    return window->findChild<PopupSurface *>(QStringLiteral("PopupSurface"), Qt::FindDirectChildrenOnly);
}

void PopupSurface::PrepareToShow()
{
    if (m_translucent)
        return;
    DropBackdrop();
    CoverArea(m_window->geometry());
    UpdateMask();
    StartComposing();
}

void PopupSurface::StartComposing()
{
    if (m_backdrop.isNull())
        return;
    QImage backdrop = m_backdrop;
    const QRectF source = Scaled(BackdropSource(), m_backdrop.devicePixelRatio());
    const QRect geometry = m_window->geometry();
    const qreal ratio = m_window->devicePixelRatioF();
    const qreal radius = m_radius;
    const std::optional<QRgb> fill = m_lastFill;
    // Where no screen was read the window's own background shows, as in a direct paint.
    const QBrush background = m_window->palette().brush(QPalette::Window);
    const bool solid = background.style() == Qt::SolidPattern && background.color().alpha() == 255;
    if (!m_backdropComplete && !solid)
        return;
    const QColor underneath = solid ? background.color() : QColor(Qt::black);
    QImage spare = std::exchange(m_layerSpare, QImage());
    // Blurring and composing run off the GUI thread while the window maps, one job at a time; each job's pictures
    // are let go before the next starts, as the GUI thread reuses their memory.
    static SerialWorker composer;
    auto job = std::make_shared<std::packaged_task<std::shared_ptr<Composed>()>>(
        [backdrop, source, geometry, ratio, radius, fill, underneath, spare]() mutable {
            auto composed = std::make_shared<Composed>();
            composed->Blurred = Blurred(backdrop);
            if (!fill)
                return composed;
            composed->Filled = FilledCopy(composed->Blurred, *fill);
            composed->FilledFor = *fill;
            const QSize pixels = geometry.size() * ratio;
            // Opaque, so the first paint copies it rather than blending it.
            QImage layer = std::move(spare);
            if (layer.size() != pixels || layer.format() != QImage::Format_RGB32)
                layer = QImage(pixels, QImage::Format_RGB32);
            layer.setDevicePixelRatio(ratio);
            layer.fill(underneath);
            QPainter painter(&layer);
            painter.setRenderHint(QPainter::Antialiasing);
            DrawBackdropLayer(painter, QRect(QPoint(0, 0), geometry.size()), radius, backdrop, source, composed->Filled,
                              ReducedSource(source, backdrop, composed->Blurred));
            painter.end();
            composed->Layer = std::move(layer);
            composed->Geometry = geometry;
            composed->Ratio = ratio;
            composed->Radius = radius;
            return composed;
        });
    m_composing = job->get_future();
    composer.Submit([job] { (*job)(); });
}

void PopupSurface::TakeComposed() const
{
    if (!m_composing.valid())
        return;
    const std::shared_ptr<Composed> composed = m_composing.get();
    m_blurred = composed->Blurred;
    if (!composed->Filled.isNull()) {
        m_filled = composed->Filled;
        m_filledFor = composed->FilledFor;
    }
    if (!composed->Layer.isNull()) {
        m_layer = composed->Layer;
        m_layerGeometry = composed->Geometry;
        m_layerFill = composed->FilledFor;
        m_layerRatio = composed->Ratio;
        m_layerRadius = composed->Radius;
    }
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
    if (m_window->isVisible())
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
    } else {
        FillBackground(painter);
    }
    painter.restore();
}

void PopupSurface::FillBackground(QPainter &painter) const
{
    painter.save();
    painter.setOpacity(1);
    painter.fillRect(m_window->rect(), m_window->palette().brush(QPalette::Window));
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
    TakeComposed();
    if (m_blurred.isNull())
        m_blurred = Blurred(m_backdrop);
    // The source in the backdrop's device pixels, and in the reduced copy's.
    const QRectF device = Scaled(BackdropSource(), m_backdrop.devicePixelRatio());
    const QRectF reduced = ReducedSource(device, m_backdrop, m_blurred);
    // The blurred copy is opaque: drawn fully, it hides the plain backdrop inside the shape, and the fill can go
    // onto the reduced copy once instead of over every pixel of the window. A see-through painter needs the
    // layers one by one.
    const bool opaque = painter.opacity() >= 1.0;
    if (opaque) {
        m_lastFill = fill.rgba();
        const qreal ratio = m_window->devicePixelRatioF();
        if (!m_layer.isNull() && m_layerGeometry == m_window->geometry() && m_layerFill == fill.rgba()
            && m_layerRatio == ratio && m_layerRadius == m_radius
            && painter.deviceTransform() == QTransform::fromScale(ratio, ratio)) {
            painter.drawImage(QPointF(0, 0), m_layer);
        } else {
            if (m_filledFor != fill.rgba()) {
                m_filled = FilledCopy(m_blurred, fill.rgba());
                m_filledFor = fill.rgba();
            }
            if (!m_backdropComplete)
                FillBackground(painter);
            DrawBackdropLayer(painter, bounds, m_radius, m_backdrop, device, m_filled, reduced);
        }
    } else {
        FillBackground(painter);
        PaintBackdrop(painter);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        RoundedShape::DrawImage(painter, bounds, m_radius, m_blurred, reduced);
        painter.restore();
        RoundedShape::Fill(painter, bounds, m_radius, fill);
    }
    RoundedShape::Hairline(painter, bounds, m_radius, line);
    painter.restore();
}

bool PopupSurface::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window) {
        switch (event->type()) {
        case QEvent::Resize:
            // A hidden window's size may change many times before it shows (a relayout while hidden): its mask is
            // made once, for the size it shows at.
            if (m_window->isVisible())
                UpdateMask();
            break;
        case QEvent::Hide: DropBackdrop(); break;
        default: break;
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
    QRegion unread(frame);
    // What is kept of the old picture is as complete as it was.
    if (m_backdrop.isNull() || !frame.intersects(m_backdropFrame))
        m_backdropComplete = true;
    QPainter painter;
    const auto paint = [&]() -> QPainter & {
        if (!painter.isActive()) {
            painter.begin(&next);
            painter.setCompositionMode(QPainter::CompositionMode_Source);
        }
        return painter;
    };
    if (!m_backdrop.isNull()) {
        // What the window already covers cannot be grabbed again (it would show the window itself): keep it.
        const QRect kept = frame.intersected(m_backdropFrame);
        if (!kept.isEmpty()) {
            paint().drawImage(
                QRectF(kept.translated(-frame.topLeft())), m_backdrop,
                Scaled(QRectF(kept.translated(-m_backdropFrame.topLeft())), m_backdrop.devicePixelRatio()));
            unread -= kept;
        }
    }
    PaintOwnWindowsBeneath(m_window, unread);
    // Only what some screen shows is grabbed: the part of a frame beyond every screen is never seen.
    const bool whole = std::abs(ratio - std::round(ratio)) < 1e-9;
    bool seeThrough = false;
    const QRegion missing = unread;
    for (QScreen *screen : QGuiApplication::screens()) {
        for (const QRect &missingArea : missing) {
            const QRect area = missingArea.intersected(screen->geometry());
            if (area.isEmpty())
                continue;
            const QRect local = area.translated(-screen->geometry().topLeft());
            const QPoint at = (area.topLeft() - frame.topLeft()) * ratio;
            // Straight into the picture at a whole density; a fractional one scales the copy into place.
            if (!whole || screen->devicePixelRatio() != ratio || painter.isActive()
                || !ScreenCapture::GrabInto(screen, local, next, at)) {
                const QImage grabbed = ScreenCapture::Grab(screen, local);
                if (grabbed.isNull())
                    continue;
                if (grabbed.hasAlphaChannel())
                    seeThrough = true;
                paint().drawImage(QRectF(area.translated(-frame.topLeft())), grabbed, QRectF(grabbed.rect()));
            }
            unread -= area;
        }
    }
    for (const QRect &rest : unread)
        paint().fillRect(rest.translated(-frame.topLeft()), Qt::transparent);
    // Begun only when something was drawn rather than read straight into the picture.
    if (painter.isActive())
        painter.end();
    const bool complete = unread.isEmpty() && !seeThrough && m_backdropComplete;
    SetBackdrop(std::move(next), frame);
    m_backdropComplete = complete;
}

void PopupSurface::UpdateMask()
{
    if (m_translucent)
        return;
    const QSize size = m_window->size();
    if (size == m_maskSize && m_radius == m_maskRadius)
        return;
    // On the native window: a mask on the widget would clip every drawing in the window to it.
    QWindow *native = m_window->windowHandle();
    if (!native) {
        (void)m_window->winId();
        native = m_window->windowHandle();
    }
    if (!native)
        return;
    m_maskSize = size;
    m_maskRadius = m_radius;
    // Every pixel the antialiased shape touches stays, so the soft edge blends with the backdrop beneath.
    native->setMask(size.isEmpty() ? QRegion() : ShapeRegion(size, m_radius));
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

void PopupSurface::DropBackdrop() { SetBackdrop(QImage(), QRect()); }

void PopupSurface::SetBackdrop(QImage backdrop, const QRect &frame)
{
    if (!m_backdrop.isNull())
        m_spare = std::move(m_backdrop);
    m_backdrop = std::move(backdrop);
    m_backdropFrame = frame;
    // A composition under way was made from the old backdrop: its result goes unused.
    m_composing = {};
    m_blurred = QImage();
    m_filled = QImage();
    m_filledFor.reset();
    if (!m_layer.isNull())
        m_layerSpare = std::move(m_layer);
    m_layer = QImage();
}
