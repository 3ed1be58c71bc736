#pragma once

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <Qt>

#include <optional>
#include <utility>

// The arithmetic of the panel's content view: the section grid, the stacking of headers and item grids, the
// frames of the rail, divider and sections area, the pointer anchor and the resize cursor zones. Qt coordinates
// (origin top-left). Pure values; the view applies them.
class PanelLayout
{
public:
    static constexpr double MaxWidth = 1600;
    static constexpr double MaxHeight = 1200;

    // A stored user size that is not finite or not positive means automatic (0); anything above the window's
    // maximum is capped there.
    static double SaneUserSize(double value, double maximum);

    struct Input
    {
        int VisibleCount = 0; // n
        int ColumnsSetting = 1; // preview or stored, unclamped
        bool RowMajor = false;
        bool RailShown = true;
        bool RailHorizontal = false;
        double RailIconSize = 32;
        double RailLength = 0;
        double UserWidth = 0;
        double UserHeight = 0;
        // The tallest and the widest the window may be on its screen; 0 for no bound.
        double HeightLimit = 0;
        double WidthLimit = 0;
    };

    struct Grid
    {
        int Columns = 1; // K
        int Lines = 0; // G
        bool RowMajor = false;
        double Width = 280; // W, the sections area
        double MinimumWidth = 280; // M
        double ColumnWidth = 268; // CW
        double RailThickness = 0; // T
    };
    static Grid ComputeGrid(const Input &input);

    // The grid column of the visible section at display position i.
    static int ColumnOf(const Grid &grid, int position);
    // The display positions on grid line r, in column order.
    static QList<int> CellsOfLine(const Grid &grid, int visibleCount, int line);
    // The header's x inside the sections area's inner width.
    static double HeaderX(const Grid &grid, int position);

    struct SectionMetrics
    {
        double HeaderHeight = 34;
        bool Expanded = false;
        double ItemsHeight = 0;
    };
    struct Placed
    {
        double OriginY = 0;
        double ItemsOffset = 0; // only meaningful for an expanded section
    };
    struct Stack
    {
        QList<Placed> Sections; // by display position
        double Height = 12; // H
    };
    static Stack StackSections(const Grid &grid, const QList<SectionMetrics> &sections);

    struct Frames
    {
        QSizeF View;
        double MinWidth = 280;
        double MinHeight = 80;
        QRectF Rail; // the part of the rail the view shows
        QSizeF RailContent; // the whole rail, at least as long as its visible part
        QRectF Divider;
        QRectF Sections; // the whole sections area, as tall as its contents
        QRectF Viewport; // the part of it the view shows: cut at the view's bottom edge
    };
    // The view keeps its natural size (or the user's) up to the height and width limits; beyond them the rail
    // and the sections area scroll along their length, so MinHeight, RailContent and Sections stay the natural
    // ones. (The sections take the narrower width: the grid is computed for it.)
    static Frames ComputeFrames(const Input &input, const Grid &grid, double sectionsHeight);

    // Scrolling of the sections area, in pixels of its contents: the offset kept within [0, content − viewport],
    // and the offset that brings the band [top, bottom] into view with the least movement (its top wins when it
    // is taller than the viewport).
    static double ClampScroll(double offset, double content, double viewport);
    static double RevealScroll(double offset, double top, double bottom, double content, double viewport);
    // The thumb of the scroll indicator in a track of the given length; none when the contents fit.
    static std::optional<std::pair<double, double>> IndicatorThumb(double offset, double content, double viewport,
                                                                   double track);

    // The point that comes to lie under the pointer, or none. firstHeaderCenter is in view coordinates when a
    // section is visible; firstIconCenter is in the rail's coordinates.
    static std::optional<QPointF> CursorAnchor(int mode, QSizeF view, std::optional<QPointF> firstHeaderCenter,
                                               const QRectF &sectionsFrame, bool railHidden, const QRectF &railFrame,
                                               QPointF firstIconCenter);

    static Qt::CursorShape CursorAt(QPointF point, QSizeF size);
};
