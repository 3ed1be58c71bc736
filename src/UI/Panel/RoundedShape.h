#pragma once

#include <QRect>
#include <QRectF>
#include <QtGlobal>

#include <functional>

class QBrush;
class QColor;
class QImage;
class QPainter;

// Antialiased drawing inside a rounded rectangle whose cost follows its outline, not its area. Qt's rasterizer
// scans the whole box of an antialiased path and blends every span through its path machinery; a panel-sized
// shape made that most of a first paint. Only the four corner squares are drawn as paths here, each as a small
// rounded rectangle with the same arc; everything between them is whole pixels, drawn as plain rectangles. The
// pixels come out as the path would have made them. When the painter's transform does not keep whole logical
// pixels whole on the device (a fractional scale, a rotation), the whole path is drawn as before. Solid shapes
// are drawn once and copied after; a shape larger than the device it is painted on (a long list's backdrop in a
// scrolled view) is kept as a picture no larger than the device, and only the part the paint exposes is copied.
namespace RoundedShape {

// As QPainter::fillPath with a rounded rectangle of `rect` and `radius`.
void Fill(QPainter &painter, const QRect &rect, qreal radius, const QBrush &brush);

// Runs `draw` with the painter clipped to the rounded rectangle, as a clip to its path would. `draw` may run
// several times, each clipped to a part of the shape; parts that miss `area` are left out.
void Clipped(QPainter &painter, const QRect &rect, qreal radius, const QRectF &area, const std::function<void()> &draw);

// Runs `draw` clipped to what the shape does not cover fully (its corners), or unclipped when the shape cannot
// be split: where whatever lies beneath the shape still shows.
void Edges(QPainter &painter, const QRect &rect, qreal radius, const std::function<void()> &draw);

// As drawing `source` of `image` into `rect` with the painter clipped to the rounded rectangle.
void DrawImage(QPainter &painter, const QRect &rect, qreal radius, const QImage &image, const QRectF &source);

// A one-pixel line along the inside of the rounded rectangle: a path half a pixel inside the edge, so the line
// covers whole device pixels.
void Hairline(QPainter &painter, const QRect &rect, qreal radius, const QColor &color);

// The memory the kept drawings of solid shapes hold, in bytes.
qsizetype CachedBytes();

} // namespace RoundedShape
