/*
 * Lays the rail out along one axis by advancing a running position from FirstElement across icons
 * and separators, then places the add and gear buttons after them. It also derives button insets,
 * the contrast colour and the drag order by plain arithmetic. Every function is static and keeps
 * no state.
 */
#include "UI/Panel/RailGeometry.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

constexpr double FirstElement = 10;
constexpr double IconGap = 8;
constexpr double SeparatorWidth = 9;
constexpr double SeparatorAdvance = SeparatorWidth + 8;
constexpr double EndMargin = 10;

// Swaps x and y for a vertical rail, so callers can reason only in along and across terms.
QRectF AlongAcross(bool horizontal, double along, double across, double alongSize, double acrossSize)
{
    return horizontal ? QRectF(along, across, alongSize, acrossSize) : QRectF(across, along, acrossSize, alongSize);
}

}

double RailGeometry::Thickness(double iconSize) { return iconSize + 16; }

RailGeometry::Layout RailGeometry::Compute(const QList<bool> &isSeparator, double iconSize, bool horizontal)
{
    Layout layout;
    // Always 8, whatever the icon size, because Thickness adds 16.
    const double across = (Thickness(iconSize) - iconSize) / 2;
    double position = FirstElement;
    for (const bool separator : isSeparator) {
        if (separator) {
            // A separator is iconSize - 8 long across, starting at 12; with icons of 32 that is 12
            // to 36 of a 48-pixel rail, so it is centred.
            layout.Elements.append(AlongAcross(horizontal, position, 12, SeparatorWidth, iconSize - 8));
            position += SeparatorAdvance;
        } else {
            layout.Elements.append(AlongAcross(horizontal, position, across, iconSize, iconSize));
            // With two icons of 32, the icons start at 10 and 50 and the add button at 90;
            // GearOffset becomes 130 and Length 172.
            position += iconSize + IconGap;
        }
    }
    layout.Add = AlongAcross(horizontal, position, across, iconSize, iconSize);
    position += iconSize + IconGap;
    layout.GearOffset = position;
    layout.Length = position + iconSize + EndMargin;
    return layout;
}

QRectF RailGeometry::GearFrame(double gearOffset, double extent, double iconSize, bool horizontal)
{
    // The larger of the natural place and the far end less the margin, so a rail longer than its
    // natural length pushes the gear to its end.
    const double along = std::max(gearOffset, extent - EndMargin - iconSize);
    return AlongAcross(horizontal, along, (Thickness(iconSize) - iconSize) / 2, iconSize, iconSize);
}

QRectF RailGeometry::SeparatorLine(double iconSize, bool horizontal)
{
    return AlongAcross(horizontal, 4, 0, 1, iconSize - 8);
}

QPointF RailGeometry::FirstIconCenter(double iconSize, bool horizontal)
{
    const double along = iconSize / 2 + FirstElement;
    const double across = Thickness(iconSize) / 2;
    return horizontal ? QPointF(along, across) : QPointF(across, along);
}

// std::nearbyint rounds half to even in the default rounding mode (25 × 0.26 = 6.5 gives 6).
int RailGeometry::AddInset(double iconSize) { return static_cast<int>(std::nearbyint(iconSize * 0.28)); }

int RailGeometry::GearInset(double iconSize) { return static_cast<int>(std::nearbyint(iconSize * 0.26)); }

double RailGeometry::Luminance(const RgbaColor &color)
{
    return 0.2126 * double(color.R) + 0.7152 * double(color.G) + 0.0722 * double(color.B);
}

bool RailGeometry::MeanLuminanceWantsBlack(double mean) { return mean > 0.55; }

bool RailGeometry::ContrastIsBlack(std::optional<bool> pictureIsLight,
                                   const std::optional<std::pair<RgbaColor, RgbaColor>> &gradient, bool darkTheme)
{
    // A picture's lightness takes precedence over a gradient, and a gradient over the theme.
    if (pictureIsLight)
        return *pictureIsLight;
    if (gradient)
        return MeanLuminanceWantsBlack((Luminance(gradient->first) + Luminance(gradient->second)) / 2);
    return !darkTheme;
}

QList<int> RailGeometry::OrderByPosition(const QList<double> &positions)
{
    QList<int> order(positions.size());
    std::iota(order.begin(), order.end(), 0);
    // stable_sort keeps ties in index order: positions {5, 2, 5} give {1, 0, 2}.
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return positions[a] < positions[b]; });
    return order;
}
