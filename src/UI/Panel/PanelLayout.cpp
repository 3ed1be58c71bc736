/*
 * Pure geometry for the panel, with no state. ComputeGrid turns the settings and limits into a
 * column count and widths. StackSections places the headers and expanded items line by line down
 * the grid, and ComputeFrames uses that height to place the rail, divider, sections and viewport
 * in the window. Helpers clamp scrolling, size the scroll thumb, choose where the pointer lands
 * and pick the resize cursor at the window's edges.
 */
#include "UI/Panel/PanelLayout.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double BaseColumnWidth = 280;
constexpr double MinColumnWidth = 160;
constexpr double Gap = 6;
constexpr double EdgeBand = 8;
constexpr double CornerBand = 18;
// A thumb never shrinks below this, so it stays easy to see on a long history.
constexpr double MinimumThumb = 24;

// A limit of zero or below means no cap.
double Capped(double height, double limit) { return limit > 0 ? std::min(height, limit) : height; }
} // namespace

double PanelLayout::SaneUserSize(double value, double maximum)
{
    // NaN, infinite, zero and negative values become 0, which callers read as "no user size".
    if (!std::isfinite(value) || value <= 0)
        return 0;
    return std::min(value, maximum);
}

PanelLayout::Grid PanelLayout::ComputeGrid(const Input &input)
{
    Grid grid;
    const int n = std::max(input.VisibleCount, 0);
    const bool horizontal = input.RailShown && input.RailHorizontal;
    const double railLength = std::isfinite(input.RailLength) ? std::max(input.RailLength, 0.0) : 0;
    grid.Columns = std::clamp(input.ColumnsSetting, 1, 3);
    // There are never more columns than sections, and always at least one: a setting of 3 with 2
    // sections gives 2 columns.
    grid.Columns = std::min(grid.Columns, std::max(n, 1));
    const int k = grid.Columns;
    // A horizontal rail sets the width to at least its own length; otherwise each column starts at
    // 280, so 2 columns give 560.
    grid.Width = horizontal ? std::max(railLength, BaseColumnWidth) : k * BaseColumnWidth;
    grid.MinimumWidth = std::max(k * MinColumnWidth, horizontal ? railLength : 0.0);
    // For example, an icon size of 32 gives a rail 48 thick.
    grid.RailThickness = input.RailShown ? input.RailIconSize + 16 : 0;
    const double userWidth = SaneUserSize(input.UserWidth, MaxWidth);
    if (userWidth > 0) {
        // The user width includes a vertical rail, so the rail's thickness is taken off before the
        // minimum applies.
        const double t0 = input.RailShown && !horizontal ? grid.RailThickness : 0;
        grid.Width = std::max(userWidth - t0, grid.MinimumWidth);
    }
    // Never wider than the screen allows: a longer horizontal rail scrolls instead.
    if (input.WidthLimit > 0) {
        // Both the width and the minimum are capped by the room, so the screen limit wins over the
        // minimum.
        const double room = std::max(input.WidthLimit - (input.RailShown && !horizontal ? grid.RailThickness : 0), 0.0);
        grid.Width = std::min(grid.Width, room);
        grid.MinimumWidth = std::min(grid.MinimumWidth, room);
    }
    // There are k + 1 gaps, one on each side and one between columns: a width of 560 with 2
    // columns gives (560 − 18) / 2 = 271.
    grid.ColumnWidth = (grid.Width - Gap * (k + 1)) / k;
    // This rounds up: 5 sections in 2 columns need 3 lines.
    grid.Lines = (n + k - 1) / k;
    grid.RowMajor = input.RowMajor;
    return grid;
}

int PanelLayout::ColumnOf(const Grid &grid, int position)
{
    if (grid.RowMajor)
        return position % grid.Columns;
    // Column-major fills each column from the top: with 3 lines, position 4 is in column 1.
    return grid.Lines > 0 ? position / grid.Lines : 0;
}

QList<int> PanelLayout::CellsOfLine(const Grid &grid, int visibleCount, int line)
{
    QList<int> cells;
    for (int c = 0; c < grid.Columns; ++c) {
        const int index = grid.RowMajor ? line * grid.Columns + c : c * grid.Lines + line;
        if (index < visibleCount)
            cells.append(index);
    }
    return cells;
}

double PanelLayout::HeaderX(const Grid &grid, int position)
{
    return ColumnOf(grid, position) * (grid.ColumnWidth + Gap);
}

PanelLayout::Stack PanelLayout::StackSections(const Grid &grid, const QList<SectionMetrics> &sections)
{
    Stack stack;
    const int n = int(sections.size());
    stack.Sections.resize(n);
    double y = Gap;
    for (int line = 0; line < grid.Lines; ++line) {
        const QList<int> cells = CellsOfLine(grid, n, line);
        if (cells.isEmpty())
            continue;
        const double y0 = y;
        // The whole line shares one header height, that of its first cell, followed by 2 of
        // spacing.
        y += sections[cells.first()].HeaderHeight + 2;
        for (int index : cells) {
            stack.Sections[index].OriginY = y0;
            if (sections[index].Expanded) {
                // Items of expanded sections in one line follow one another down y, so a later
                // cell's offset includes the earlier cells' item heights.
                stack.Sections[index].ItemsOffset = y - y0;
                y += sections[index].ItemsHeight + 2;
            }
        }
    }
    // The last 2 of spacing is dropped and a bottom gap added, with a floor of 12. One collapsed
    // header 20 high gives 6 + 22 − 2 + 6 = 32.
    stack.Height = std::max(y - 2 + Gap, 12.0);
    return stack;
}

PanelLayout::Frames PanelLayout::ComputeFrames(const Input &input, const Grid &grid, double sectionsHeight)
{
    Frames frames;
    const double t = grid.RailThickness;
    const double userHeight = SaneUserSize(input.UserHeight, MaxHeight);
    const double railLength = std::isfinite(input.RailLength) ? std::max(input.RailLength, 0.0) : 0;
    if (input.RailShown && input.RailHorizontal) {
        const double natural = sectionsHeight + t;
        frames.MinWidth = grid.MinimumWidth;
        frames.MinHeight = natural;
        // A user height counts only when it is taller than the natural height, and the screen
        // limit then caps either one.
        const double h = Capped(userHeight > natural ? userHeight : natural, input.HeightLimit);
        // The window never gets narrower than the minimum, so the background and the rail span it whole even
        // where the sections keep the rail's narrower width.
        const double width = std::min(std::max(grid.Width, grid.MinimumWidth), MaxWidth);
        frames.View = QSizeF(std::max(width, grid.Width), h);
        frames.Rail = QRectF(0, 0, frames.View.width(), t);
        // The rail's content is at least the view's width; a longer rail scrolls inside it.
        frames.RailContent = QSizeF(std::max(railLength, frames.View.width()), t);
        // The divider is the rail's last line, inside its thickness.
        frames.Divider = QRectF(0, t - 1, frames.View.width(), 1);
        frames.Sections = QRectF(0, t, grid.Width, sectionsHeight);
        // The viewport gets what is left below the rail, never negative and never taller than the
        // sections.
        frames.Viewport = QRectF(0, t, grid.Width, std::clamp(h - t, 0.0, sectionsHeight));
        return frames;
    }
    // With a vertical rail, the rail's length also raises the natural height.
    const double natural = input.RailShown ? std::max(sectionsHeight, railLength) : sectionsHeight;
    frames.MinWidth = t + grid.MinimumWidth;
    frames.MinHeight = natural;
    const double h = Capped(userHeight > natural ? userHeight : natural, input.HeightLimit);
    // When the rail is hidden, t is 0 and Rail and Divider keep their default empty rectangles.
    frames.View = QSizeF(t + grid.Width, h);
    if (input.RailShown) {
        frames.Rail = QRectF(0, 0, t, h);
        frames.RailContent = QSizeF(t, std::max(railLength, h));
        frames.Divider = QRectF(t - 1, 0, 1, h);
    }
    frames.Sections = QRectF(t, 0, grid.Width, sectionsHeight);
    frames.Viewport = QRectF(t, 0, grid.Width, std::min(h, sectionsHeight));
    return frames;
}

double PanelLayout::ClampScroll(double offset, double content, double viewport)
{
    // Scrolling runs from 0 to content − viewport, and stays at 0 when the content fits.
    return std::clamp(offset, 0.0, std::max(content - viewport, 0.0));
}

double PanelLayout::RevealScroll(double offset, double top, double bottom, double content, double viewport)
{
    // An item taller than the viewport, or above it, is aligned to the top. With offset 100 and
    // viewport 200, an item spanning 250–320 is below the view, so the result is 120.
    if (bottom - top > viewport || top < offset)
        return ClampScroll(top, content, viewport);
    if (bottom > offset + viewport)
        return ClampScroll(bottom - viewport, content, viewport);
    return ClampScroll(offset, content, viewport);
}

std::optional<std::pair<double, double>> PanelLayout::IndicatorThumb(double offset, double content, double viewport,
                                                                     double track)
{
    if (content <= viewport || viewport <= 0 || track <= 0)
        return std::nullopt;
    // The thumb is proportional but at least 24 long. Content 1000, viewport 200 and track 200
    // give 40; at offset 400, travel is 0.5, so the thumb starts at 80.
    const double length = std::min(std::max(track * viewport / content, MinimumThumb), track);
    const double travel = ClampScroll(offset, content, viewport) / (content - viewport);
    return std::make_pair(travel * (track - length), length);
}

std::optional<QPointF> PanelLayout::CursorAnchor(int mode, QSizeF view, std::optional<QPointF> firstHeaderCenter,
                                                 const QRectF &sectionsFrame, bool railHidden, const QRectF &railFrame,
                                                 QPointF firstIconCenter)
{
    // Mode 1 uses the view's centre and mode 2 the first header's centre. Mode 3 uses the
    // sections' horizontal centre at that header's height. Any other mode, or a missing header,
    // falls back to the rail's first icon, or to none when the rail is hidden.
    if (mode == 1)
        return QPointF(view.width() / 2, view.height() / 2);
    if (mode == 2 && firstHeaderCenter)
        return *firstHeaderCenter;
    if (mode == 3 && firstHeaderCenter)
        return QPointF(sectionsFrame.x() + sectionsFrame.width() / 2, firstHeaderCenter->y());
    if (railHidden)
        return std::nullopt;
    return railFrame.topLeft() + firstIconCenter;
}

Qt::CursorShape PanelLayout::CursorAt(QPointF point, QSizeF size)
{
    const double x = point.x(), y = point.y(), w = size.width(), h = size.height();
    const bool left = x <= CornerBand, right = x >= w - CornerBand;
    const bool top = y <= CornerBand, bottom = y >= h - CornerBand;
    // The 18-wide corner bands come before the 8-wide edges. At (5, 5) in a 300×400 window the
    // top-left corner gives the falling diagonal cursor; at (5, 200) the left edge gives the
    // horizontal one.
    if ((left || right) && (top || bottom))
        return (left == top) ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor;
    if (x <= EdgeBand || x >= w - EdgeBand)
        return Qt::SizeHorCursor;
    if (y <= EdgeBand || y >= h - EdgeBand)
        return Qt::SizeVerCursor;
    return Qt::ArrowCursor;
}
