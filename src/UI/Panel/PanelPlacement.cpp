#include "UI/Panel/PanelPlacement.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double EdgeBand = 8;
constexpr double CornerBand = 18;
constexpr double PreviewGap = 12;
// Keeps the panel's edges clear of the screen's, so even the tallest panel shows where it ends.
constexpr double ScreenMargin = 8;
// Below this a panel is of no use; a screen that small gets it anyway.
constexpr double MinimumCap = 120;

// The part of the available area the panel may cover: its edges stay clear of the screen's on every side.
QRectF Inset(const QRectF &available)
{
    return available.adjusted(ScreenMargin, ScreenMargin, -ScreenMargin, -ScreenMargin);
}

// x, then y with the top edge winning over the bottom one: the rail and the first rows must stay reachable.
// `available` is the work area; the clamp keeps the screen margin inside it.
QPointF Clamp(double x, double top, QSizeF size, const QRectF &available)
{
    const QRectF a = Inset(available);
    if (x + size.width() > a.right())
        x = a.right() - size.width();
    if (x < a.x())
        x = a.x();
    if (top + size.height() > a.bottom())
        top = a.bottom() - size.height();
    if (top < a.y())
        top = a.y();
    return QPointF(x, top);
}
} // namespace

QPointF PanelPlacement::OriginFor(std::optional<QPointF> anchor, QPointF pointer, QSizeF size,
                                  std::optional<QRectF> available)
{
    const QRectF a = available.value_or(Fallback());
    double x = pointer.x(), top = pointer.y();
    if (anchor) {
        x -= anchor->x();
        top -= anchor->y();
    } else if (top + size.height() > Inset(a).bottom()) {
        top = pointer.y() - size.height();
    }
    return Clamp(x, top, size, a);
}

QPointF PanelPlacement::CenteredOrigin(QSizeF size, std::optional<QRectF> available)
{
    const QRectF a = available.value_or(Fallback());
    double x = a.x() + (a.width() - size.width()) / 2;
    const double top = a.y() + 0.45 * a.height() - size.height() / 2;
    return Clamp(x, top, size, a);
}

QPointF PanelPlacement::PreviewOrigin(const QRectF &other, QSizeF size, std::optional<QRectF> available)
{
    double x = other.x() + other.width() + PreviewGap;
    double top = other.y();
    if (!available)
        return QPointF(x, top);
    const QRectF &a = *available;
    if (x + size.width() > a.right())
        x = other.x() - size.width() - PreviewGap;
    return Clamp(x, top, size, a);
}

QPointF PanelPlacement::KeepTopOrigin(QPointF topLeft, QSizeF newSize, std::optional<QRectF> available)
{
    if (!available)
        return topLeft;
    return Clamp(topLeft.x(), topLeft.y(), newSize, *available);
}

QSize PanelPlacement::MaximumFrameSize(QSizeF limit, std::optional<QRectF> available)
{
    double width = limit.width(), height = limit.height();
    if (available) {
        width = std::min(width, std::max(available->width() - 2 * ScreenMargin, MinimumCap));
        height = std::min(height, std::max(available->height() - 2 * ScreenMargin, MinimumCap));
    }
    return QSize(int(width), int(height));
}

PanelPlacement::Edges PanelPlacement::EdgesAt(QPointF p, QSizeF size)
{
    const double w = size.width(), h = size.height();
    Edges edges;
    const bool left = p.x() <= CornerBand, right = p.x() >= w - CornerBand;
    const bool top = p.y() <= CornerBand, bottom = p.y() >= h - CornerBand;
    if ((left || right) && (top || bottom)) {
        edges.Left = left;
        edges.Right = !left && right;
        edges.Top = top;
        edges.Bottom = !top && bottom;
        return edges;
    }
    if (p.x() <= EdgeBand)
        edges.Left = true;
    else if (p.x() >= w - EdgeBand)
        edges.Right = true;
    // The bottom band is tested first: on a tiny height the bottom edge is the more useful one.
    else if (p.y() >= h - EdgeBand)
        edges.Bottom = true;
    else if (p.y() <= EdgeBand)
        edges.Top = true;
    return edges;
}

std::optional<QRectF> PanelPlacement::DragFrame(const QRectF &start, QPointF delta, Edges edges, QSizeF minimum,
                                                QSizeF maximum, const QRectF &current)
{
    double x = start.x(), y = start.y(), w = start.width(), h = start.height();
    if (edges.Right)
        w += delta.x();
    if (edges.Left) {
        x += delta.x();
        w -= delta.x();
    }
    if (edges.Bottom)
        h += delta.y();
    if (edges.Top) {
        y += delta.y();
        h -= delta.y();
    }
    const double minW = std::min(minimum.width(), maximum.width());
    const double minH = std::min(minimum.height(), maximum.height());
    const double cw = std::clamp(w, minW, maximum.width());
    const double ch = std::clamp(h, minH, maximum.height());
    if (edges.Left)
        x += w - cw;
    if (edges.Top)
        y += h - ch;
    const QRectF frame(x, y, cw, ch);
    if (std::abs(frame.x() - current.x()) < 0.5 && std::abs(frame.y() - current.y()) < 0.5
        && std::abs(frame.width() - current.width()) < 0.5 && std::abs(frame.height() - current.height()) < 0.5)
        return std::nullopt;
    return frame;
}

bool PanelPlacement::Contains(const QRectF &frame, QPointF p)
{
    return frame.x() <= p.x() && p.x() < frame.x() + frame.width() && frame.y() <= p.y()
        && p.y() < frame.y() + frame.height();
}
