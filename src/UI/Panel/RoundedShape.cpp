#include "UI/Panel/RoundedShape.h"

#include <QBrush>
#include <QCache>
#include <QColor>
#include <QImage>
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>
#include <QVarLengthArray>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace {

QPainterPath RoundedPath(const QRectF &rect, qreal radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

QPainterPath HairlinePath(const QRectF &rect, qreal radius)
{
    // Half a pixel inside the edge, so the one-pixel pen covers whole device pixels.
    constexpr qreal inset = 0.5;
    return RoundedPath(rect.adjusted(inset, inset, -inset, -inset), radius - inset);
}

// A whole logical pixel stays whole device pixels under this painter.
bool KeepsWholePixels(const QPainter &painter)
{
    const QTransform t = painter.deviceTransform();
    if (t.type() > QTransform::TxScale)
        return false;
    const auto whole = [](qreal v) { return std::abs(v - std::round(v)) < 1e-6; };
    return whole(t.m11()) && whole(t.m22()) && t.m11() >= 1 && t.m22() >= 1 && whole(t.dx()) && whole(t.dy());
}

struct Corner
{
    QRect Square; // whole pixels holding all of this corner's arc
    QRect Shape; // a small rectangle whose rounded shape is the big one's inside Square
};

struct Parts
{
    std::array<Corner, 4> Corners;
    // Whole pixels the shape covers fully. One region, so each drawing is one operation: Qt hands every large
    // operation to its thread pool, and on some machines waking it costs more than filling the pixels.
    QRegion Between;
    int Side = 0;
};

// Empty when the shape cannot be split: too small for its corners, or drawn where pixels do not stay whole.
std::optional<Parts> Split(const QPainter &painter, const QRect &rect, qreal radius)
{
    if (rect.isEmpty() || !KeepsWholePixels(painter))
        return std::nullopt;
    // At least one pixel, so the straight edges never meet in a corner and blend there twice.
    const int c = std::max(1, int(std::ceil(radius)));
    const int w = rect.width();
    const int h = rect.height();
    if (2 * c > w || 2 * c > h)
        return std::nullopt;
    Parts parts;
    parts.Side = c;
    const int left = rect.x();
    const int top = rect.y();
    const int right = left + w;
    const int bottom = top + h;
    parts.Corners = { {
        { QRect(left, top, c, c), QRect(left, top, 2 * c, 2 * c) },
        { QRect(right - c, top, c, c), QRect(right - 2 * c, top, 2 * c, 2 * c) },
        { QRect(left, bottom - c, c, c), QRect(left, bottom - 2 * c, 2 * c, 2 * c) },
        { QRect(right - c, bottom - c, c, c), QRect(right - 2 * c, bottom - 2 * c, 2 * c, 2 * c) },
    } };
    parts.Between = QRegion(left + c, top, w - 2 * c, h) + QRegion(left, top + c, c, h - 2 * c)
        + QRegion(right - c, top + c, c, h - 2 * c);
    return parts;
}

// Runs `draw` once per corner that meets `area`, with the painter clipped to that corner's square and
// antialiasing on.
template <typename Draw>
void ForEachCorner(QPainter &painter, const Parts &parts, const QRectF &area, Draw draw)
{
    for (const Corner &corner : parts.Corners) {
        if (!area.intersects(corner.Square))
            continue;
        painter.save();
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(corner.Square, Qt::IntersectClip);
        draw(corner);
        painter.restore();
    }
}

void FillDirect(QPainter &painter, const QRect &rect, qreal radius, const QBrush &brush)
{
    const std::optional<Parts> parts = Split(painter, rect, radius);
    if (!parts) {
        painter.fillPath(RoundedPath(rect, radius), brush);
        return;
    }
    painter.save();
    painter.setClipRegion(parts->Between, Qt::IntersectClip);
    painter.fillRect(rect, brush);
    painter.restore();
    ForEachCorner(painter, *parts, rect,
                  [&](const Corner &corner) { painter.fillPath(RoundedPath(corner.Shape, radius), brush); });
}

void HairlineDirect(QPainter &painter, const QRect &rect, qreal radius, const QColor &color)
{
    const std::optional<Parts> parts = Split(painter, rect, radius);
    painter.save();
    painter.setPen(QPen(color, 1));
    painter.setBrush(Qt::NoBrush);
    if (!parts) {
        painter.drawPath(HairlinePath(rect, radius));
        painter.restore();
        return;
    }
    const int c = parts->Side;
    const int w = rect.width() - 2 * c;
    const int h = rect.height() - 2 * c;
    const QRegion strips = QRegion(rect.x() + c, rect.y(), w, 1) + QRegion(rect.x() + c, rect.bottom(), w, 1)
        + QRegion(rect.x(), rect.y() + c, 1, h) + QRegion(rect.right(), rect.y() + c, 1, h);
    painter.save();
    painter.setClipRegion(strips, Qt::IntersectClip);
    painter.fillRect(rect, color);
    painter.restore();
    ForEachCorner(painter, *parts, rect,
                  [&](const Corner &corner) { painter.drawPath(HairlinePath(corner.Shape, radius)); });
    painter.restore();
}

// A shape in one colour, drawn once at this size and ratio and copied after: copying whole pixels is plain
// memory work, while a large fill goes through Qt's span machinery (and its thread pool) on every paint.
enum class Kind { Fill, Hairline };

struct CacheKey
{
    Kind Shape;
    QSize Size;
    qreal Ratio;
    qreal Radius;
    QRgb Color;
    bool operator==(const CacheKey &) const = default;
};

size_t qHash(const CacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, int(key.Shape), key.Size.width(), key.Size.height(), key.Ratio, key.Radius, key.Color);
}

// A few panel-sized pictures at twice the density. No picture is larger than the device it is drawn on (plus its
// corners), so a shape far larger than its window never makes a picture of its own size.
constexpr qsizetype CacheBytes = 48 * 1024 * 1024;

QCache<CacheKey, QImage> &Cache()
{
    static QCache<CacheKey, QImage> cache(CacheBytes);
    return cache;
}

// What of `rect` this painter can change, in its logical coordinates: its device, the region the paint event
// exposes (a widget inside a scrolled view is exposed only where it shows) and its own clip bound it.
QRect Reach(const QPainter &painter, const QRect &rect)
{
    QRect reach = rect;
    if (const QPaintEngine *engine = painter.paintEngine(); engine && engine->paintDevice()) {
        const QPaintDevice *device = engine->paintDevice();
        QRect area(0, 0, device->width(), device->height());
        if (const QRegion exposed = engine->systemClip(); !exposed.isEmpty())
            area &= exposed.boundingRect();
        reach &= painter.deviceTransform().inverted().mapRect(QRectF(area)).toAlignedRect();
    }
    if (painter.hasClipping())
        reach &= painter.clipBoundingRect().toAlignedRect();
    return reach;
}

// The largest part of a shape a painter on this device can show at once, in logical pixels; empty when the
// device does not say.
QSize DeviceBound(const QPainter &painter)
{
    const QPaintEngine *engine = painter.paintEngine();
    if (!engine || !engine->paintDevice())
        return {};
    const QPaintDevice *device = engine->paintDevice();
    const QTransform t = painter.deviceTransform();
    return QSize(int(std::ceil(device->width() / t.m11())), int(std::ceil(device->height() / t.m22())));
}

// One stretch of a side of the shape as copied from its picture.
struct Stretch
{
    int At; // where it starts on the shape's side
    int From; // where it starts on the picture's side
    int Length;
};

// The stretches that copy [begin, end) of a side `length` long from a picture of the shape whose side is only
// `picture` long: the corners at both ends come from the picture's ends, and any run of the middle, where every
// line is the same, from the picture's middle. The picture's middle is at least as long as [begin, end).
QVarLengthArray<Stretch, 3> Stretches(int begin, int end, int length, int picture, int corner)
{
    QVarLengthArray<Stretch, 3> stretches;
    if (end <= begin)
        return stretches;
    if (picture == length) {
        stretches.append({ begin, begin, end - begin });
        return stretches;
    }
    const auto add = [&](int from, int to, int source) {
        if (to > from)
            stretches.append({ from, source, to - from });
    };
    add(begin, std::min(end, corner), begin);
    add(std::max(begin, corner), std::min(end, length - corner), corner);
    const int far = std::max(begin, length - corner);
    add(far, end, far - (length - picture));
    return stretches;
}

// Draws from the cache when the copy is exactly what drawing the shape would make; false when it is not.
bool DrawCached(QPainter &painter, Kind shape, const QRect &rect, qreal radius, const QColor &color)
{
    if (painter.compositionMode() != QPainter::CompositionMode_SourceOver || !KeepsWholePixels(painter))
        return false;
    if (color.alpha() == 0)
        return true;
    const QTransform t = painter.deviceTransform();
    if (t.m11() != t.m22())
        return false;
    const QRect reach = Reach(painter, rect).translated(-rect.topLeft());
    if (reach.isEmpty())
        return true;
    const qreal ratio = t.m11();
    const std::optional<Parts> parts = Split(painter, rect, radius);
    // The picture keeps the shape's corners and as much of its middle as the device can show.
    QSize picture = rect.size();
    if (const QSize bound = DeviceBound(painter); !bound.isEmpty()) {
        const int c = parts ? parts->Side : 0;
        const QSize reduced = picture.boundedTo(bound + QSize(2 * c, 2 * c));
        if (reduced != picture && !parts)
            return false;
        picture = reduced;
    }
    const CacheKey key { shape, picture, ratio, radius, color.rgba() };
    QImage *image = Cache().object(key);
    if (!image) {
        auto made = std::make_unique<QImage>(picture * ratio, QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter into(made.get());
            into.setRenderHint(QPainter::Antialiasing);
            const QRect at(QPoint(0, 0), picture);
            if (shape == Kind::Fill)
                FillDirect(into, at, radius, color);
            else
                HairlineDirect(into, at, radius, color);
        }
        const qsizetype cost = made->sizeInBytes();
        if (!Cache().insert(key, made.release(), cost))
            return false;
        image = Cache().object(key);
    }
    const int c = parts ? parts->Side : 0;
    const int w = rect.width();
    const int h = rect.height();
    // Only the bands a line runs through: the rest of its picture is clear, and copying it still costs.
    QVarLengthArray<QRect, 4> pieces;
    if (shape == Kind::Hairline && parts) {
        for (const QRect &band :
             { QRect(0, 0, w, c), QRect(0, h - c, w, c), QRect(0, c, 1, h - 2 * c), QRect(w - 1, c, 1, h - 2 * c) }) {
            if (const QRect piece = band & reach; !piece.isEmpty())
                pieces.append(piece);
        }
    } else {
        pieces.append(reach);
    }
    for (const QRect &piece : pieces) {
        for (const Stretch &x : Stretches(piece.left(), piece.right() + 1, w, picture.width(), c)) {
            for (const Stretch &y : Stretches(piece.top(), piece.bottom() + 1, h, picture.height(), c)) {
                const QRect target(rect.x() + x.At, rect.y() + y.At, x.Length, y.Length);
                const QRectF source(QPointF(x.From, y.From) * ratio, QSizeF(x.Length, y.Length) * ratio);
                painter.drawImage(QRectF(target), *image, source);
            }
        }
    }
    return true;
}

} // namespace

namespace RoundedShape {

void Fill(QPainter &painter, const QRect &rect, qreal radius, const QBrush &brush)
{
    if (brush.style() == Qt::SolidPattern && DrawCached(painter, Kind::Fill, rect, radius, brush.color()))
        return;
    FillDirect(painter, rect, radius, brush);
}

void Hairline(QPainter &painter, const QRect &rect, qreal radius, const QColor &color)
{
    if (DrawCached(painter, Kind::Hairline, rect, radius, color))
        return;
    HairlineDirect(painter, rect, radius, color);
}

void Clipped(QPainter &painter, const QRect &rect, qreal radius, const QRectF &area, const std::function<void()> &draw)
{
    const std::optional<Parts> parts = Split(painter, rect, radius);
    if (!parts) {
        painter.save();
        painter.setClipPath(RoundedPath(rect, radius), Qt::IntersectClip);
        draw();
        painter.restore();
        return;
    }
    if (area.intersects(parts->Between.boundingRect())) {
        painter.save();
        painter.setClipRegion(parts->Between, Qt::IntersectClip);
        draw();
        painter.restore();
    }
    ForEachCorner(painter, *parts, area, [&](const Corner &corner) {
        painter.setClipPath(RoundedPath(corner.Shape, radius), Qt::IntersectClip);
        draw();
    });
}

void Edges(QPainter &painter, const QRect &rect, qreal radius, const std::function<void()> &draw)
{
    const std::optional<Parts> parts = Split(painter, rect, radius);
    if (!parts) {
        draw();
        return;
    }
    ForEachCorner(painter, *parts, rect, [&](const Corner &) { draw(); });
}

qsizetype CachedBytes() { return Cache().totalCost(); }

void DrawImage(QPainter &painter, const QRect &rect, qreal radius, const QImage &image, const QRectF &source)
{
    Clipped(painter, rect, radius, rect, [&] { painter.drawImage(QRectF(rect), image, source); });
}

} // namespace RoundedShape
