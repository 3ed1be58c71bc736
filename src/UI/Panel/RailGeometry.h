#pragma once

#include "Services/RgbaColor.h"

#include <QList>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <utility>

// The arithmetic of the favorites rail: element frames, the add and gear buttons, the contrast colour's choice
// and the drag-reorder order. "Along" is x on a horizontal rail and y on a vertical one. Pure values.
class RailGeometry
{
public:
    struct Layout
    {
        QList<QRectF> Elements; // one per favorite: an icon or a separator
        QRectF Add;
        double GearOffset = 0; // the gear's natural place along the rail
        double Length = 0; // the rail's natural length
    };
    static Layout Compute(const QList<bool> &isSeparator, double iconSize, bool horizontal);

    // Across the rail: the icon plus 8 on either side.
    static double Thickness(double iconSize);
    // The gear keeps a 10-pixel margin from the far end of a longer rail and never moves before its natural place.
    static QRectF GearFrame(double gearOffset, double extent, double iconSize, bool horizontal);
    // The line inside a separator, in the separator's coordinates.
    static QRectF SeparatorLine(double iconSize, bool horizontal);
    static QPointF FirstIconCenter(double iconSize, bool horizontal);

    // Image insets of the two round buttons, rounded half to even.
    static int AddInset(double iconSize);
    static int GearInset(double iconSize);

    // 0.2126 R + 0.7152 G + 0.0722 B of the components as stored (no linearisation).
    static double Luminance(const RgbaColor &color);
    // Black controls on a gradient whose two ends' mean luminance is above 0.55 (0.55 itself keeps white).
    static bool MeanLuminanceWantsBlack(double mean);
    // Whether the rail's buttons and lines are drawn black (else white): a picture decides by its lightness,
    // else a gradient by its mean luminance, else the theme (white on dark).
    static bool ContrastIsBlack(std::optional<bool> pictureIsLight,
                                const std::optional<std::pair<RgbaColor, RgbaColor>> &gradient, bool darkTheme);

    // Element indices sorted by position, ascending; equal positions keep their current order.
    static QList<int> OrderByPosition(const QList<double> &positions);
};
