#pragma once

#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

#include <optional>

// Where the panel window goes: its origin at the pointer or centred, beside another window, after a size
// change, and during an edge drag; and whether a point lies on it. Qt coordinates (origin top-left); the
// "available" rectangle is the work area of the screen concerned, none when there is no screen. Every origin
// keeps a small margin from the work area's edges, so even the largest panel shows where it ends.
class PanelPlacement
{
public:
    // The rectangle used when there is no screen at all.
    static QRectF Fallback() { return QRectF(0, 0, 1280, 800); }

    static QPointF OriginFor(std::optional<QPointF> anchor, QPointF pointer, QSizeF size,
                             std::optional<QRectF> available);
    static QPointF CenteredOrigin(QSizeF size, std::optional<QRectF> available);
    // Beside `other` (its frame), top edges aligned: to the right, else to the left, clamped to `available`.
    static QPointF PreviewOrigin(const QRectF &other, QSizeF size, std::optional<QRectF> available);
    // Keeps the top-left corner after a size change, moving the frame back inside `available` (the top edge wins
    // when it cannot fit); unchanged without a screen.
    static QPointF KeepTopOrigin(QPointF topLeft, QSizeF newSize, std::optional<QRectF> available);
    // The largest frame the panel may take on a screen: `limit`, capped by the available area less the margin
    // at each end.
    static QSize MaximumFrameSize(QSizeF limit, std::optional<QRectF> available);

    struct Edges
    {
        bool Left = false;
        bool Right = false;
        bool Top = false;
        bool Bottom = false;
        bool Any() const { return Left || Right || Top || Bottom; }
    };
    // Which edges a press at p (window coordinates) drags; none when it is not on an edge band.
    static Edges EdgesAt(QPointF p, QSizeF size);

    // The frame for a drag by `delta` from `start`, with the size kept within [minimum, maximum] (a minimum
    // above the maximum is capped to it) and the opposite edges held in place; none when every component
    // differs from `current` by less than half a pixel.
    static std::optional<QRectF> DragFrame(const QRectF &start, QPointF delta, Edges edges, QSizeF minimum,
                                           QSizeF maximum, const QRectF &current);

    // Left and top edges are inside, right and bottom outside (pixel semantics).
    static bool Contains(const QRectF &frame, QPointF p);
};
