#include "UI/Panel/RoundedShape.h"

#include <QBrush>
#include <QCache>
#include <QColor>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QRegion>
#include <QTransform>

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
    QRect Square;  // whole pixels holding all of this corner's arc
    QRect Shape;   // a small rectangle whose rounded shape is the big one's inside Square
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
template<typename Draw>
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

// A few panel-sized pictures at twice the density.
constexpr qsizetype CacheBytes = 48 * 1024 * 1024;

QCache<CacheKey, QImage> &Cache()
{
    static QCache<CacheKey, QImage> cache(CacheBytes);
    return cache;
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
    const qreal ratio = t.m11();
    const CacheKey key { shape, rect.size(), ratio, radius, color.rgba() };
    QImage *image = Cache().object(key);
    if (!image) {
        auto made = std::make_unique<QImage>(rect.size() * ratio, QImage::Format_ARGB32_Premultiplied);
        made->setDevicePixelRatio(ratio);
        made->fill(Qt::transparent);
        {
            QPainter into(made.get());
            into.setRenderHint(QPainter::Antialiasing);
            const QRect at(QPoint(0, 0), rect.size());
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
    const std::optional<Parts> parts = Split(painter, rect, radius);
    if (shape != Kind::Hairline || !parts) {
        painter.drawImage(QPointF(rect.topLeft()), *image);
        return true;
    }
    // Only the bands the line runs through: the rest of the picture is clear, and copying it still costs.
    const int c = parts->Side;
    const int w = rect.width();
    const int h = rect.height();
    for (const QRect &band : { QRect(0, 0, w, c), QRect(0, h - c, w, c), QRect(0, c, 1, h - 2 * c),
                               QRect(w - 1, c, 1, h - 2 * c) }) {
        if (!band.isEmpty())
            painter.drawImage(QRectF(band.translated(rect.topLeft())), *image,
                              QRectF(QPointF(band.topLeft()) * ratio, QSizeF(band.size()) * ratio));
    }
    return true;
}

}  // namespace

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

void Clipped(QPainter &painter, const QRect &rect, qreal radius, const QRectF &area,
             const std::function<void()> &draw)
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

void DrawImage(QPainter &painter, const QRect &rect, qreal radius, const QImage &image, const QRectF &source)
{
    Clipped(painter, rect, radius, rect, [&] { painter.drawImage(QRectF(rect), image, source); });
}

}  // namespace RoundedShape
