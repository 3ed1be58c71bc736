/*
 * Pins RailGeometry's layout arithmetic. It checks where icons, separators, the add button and the
 * gear fall along the rail for a given icon size and orientation, and the button insets. It also
 * checks which contrast color is chosen over a picture, a gradient or the theme, and how icons
 * dragged to new positions are reordered. Vertical layouts use the horizontal numbers with x and y
 * swapped.
 */
#include "UI/Panel/RailGeometry.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(RailGeometry, EmptyRailPlacesAddAndGear)
{
    // With no icons, add starts 10 along and 8 across. The gear follows at 10+32+8=50, and the
    // length is 50+32+10=92, while the thickness is 32+16=48.
    const auto layout = RailGeometry::Compute({}, 32, true);
    EXPECT_TRUE(layout.Elements.isEmpty());
    EXPECT_EQ(layout.Add, QRectF(10, 8, 32, 32));
    EXPECT_EQ(layout.GearOffset, 50);
    EXPECT_EQ(layout.Length, 92);
    EXPECT_EQ(RailGeometry::Thickness(32), 48);
    // GearFrame pins the gear to the far end, at the length minus 42 (300−42=258), but never
    // before its own offset. In the 92 case 92−42 equals the offset; in the 50 case 50−42=8 falls
    // back to 50. Passing false swaps the axes.
    EXPECT_EQ(RailGeometry::GearFrame(50, 92, 32, true), QRectF(50, 8, 32, 32));
    EXPECT_EQ(RailGeometry::GearFrame(50, 300, 32, true), QRectF(258, 8, 32, 32));
    EXPECT_EQ(RailGeometry::GearFrame(50, 50, 32, true), QRectF(50, 8, 32, 32));
    EXPECT_EQ(RailGeometry::GearFrame(50, 300, 32, false), QRectF(8, 258, 32, 32));
}

TEST(RailGeometry, IconsAndSeparatorsAdvanceAlongTheRail)
{
    // true marks a separator. It is 9 long and 24 across, centred at 12 in the 48 thickness. Every
    // element is followed by a gap of 8: 10+32+8=50, then 50+9+8=67. The gear at 187 plus 32 plus
    // 10 gives the length of 229.
    const QList<bool> kinds { false, true, false, false };
    const auto horizontal = RailGeometry::Compute(kinds, 32, true);
    EXPECT_EQ(horizontal.Length, 229);
    const QList<QRectF> expected { { 10, 8, 32, 32 }, { 50, 12, 9, 24 }, { 67, 8, 32, 32 }, { 107, 8, 32, 32 } };
    EXPECT_EQ(horizontal.Elements, expected);
    EXPECT_EQ(horizontal.Add, QRectF(147, 8, 32, 32));
    EXPECT_EQ(horizontal.GearOffset, 187);
    EXPECT_EQ(RailGeometry::SeparatorLine(32, true), QRectF(4, 0, 1, 24));

    const auto vertical = RailGeometry::Compute(kinds, 32, false);
    EXPECT_EQ(vertical.Length, 229);
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const QRectF &h = expected[i];
        EXPECT_EQ(vertical.Elements[i], QRectF(h.y(), h.x(), h.height(), h.width())) << "element " << i;
    }
    EXPECT_EQ(vertical.Add, QRectF(8, 147, 32, 32));
    EXPECT_EQ(RailGeometry::SeparatorLine(32, false), QRectF(0, 4, 24, 1));

    // The first icon's centre is 10+16=26 along the rail and 8+16=24 across it, swapped when
    // vertical.
    EXPECT_EQ(RailGeometry::FirstIconCenter(32, true), QPointF(26, 24));
    EXPECT_EQ(RailGeometry::FirstIconCenter(32, false), QPointF(24, 26));
}

TEST(RailGeometry, ButtonInsetsRoundHalfToEven)
{
    struct Case
    {
        double Size;
        int Add;
        int Gear;
    };
    // Size 25 must give the same insets as size 24, for both the add button and the gear.
    for (const Case &c : { Case { 24, 7, 6 }, Case { 32, 9, 8 }, Case { 25, 7, 6 }, Case { 48, 13, 12 } }) {
        SCOPED_TRACE(c.Size);
        EXPECT_EQ(RailGeometry::AddInset(c.Size), c.Add);
        EXPECT_EQ(RailGeometry::GearInset(c.Size), c.Gear);
    }
}

TEST(RailGeometry, ContrastFollowsPictureThenGradientThenTheme)
{
    const RgbaColor white { 1, 1, 1, 1 };
    const RgbaColor black { 0, 0, 0, 1 };
    const auto light = std::make_optional(std::make_pair(white, white));
    const auto dark = std::make_optional(std::make_pair(black, black));
    // A picture's flag, when present, decides regardless of the gradient and the theme. With no
    // picture, the gradient pair's luminance decides. With neither, a true third argument gives
    // white and a false one gives black.
    EXPECT_TRUE(RailGeometry::ContrastIsBlack(true, dark, true));
    EXPECT_FALSE(RailGeometry::ContrastIsBlack(false, light, false));
    EXPECT_TRUE(RailGeometry::ContrastIsBlack(std::nullopt, light, true));
    EXPECT_FALSE(RailGeometry::ContrastIsBlack(std::nullopt, dark, false));
    EXPECT_FALSE(RailGeometry::ContrastIsBlack(std::nullopt, std::nullopt, true));
    EXPECT_TRUE(RailGeometry::ContrastIsBlack(std::nullopt, std::nullopt, false));

    // The threshold is strict: a mean of exactly 0.55 keeps white, and the next double above it
    // asks for black.
    EXPECT_FALSE(RailGeometry::MeanLuminanceWantsBlack(0.55));
    EXPECT_TRUE(RailGeometry::MeanLuminanceWantsBlack(std::nextafter(0.55, 1.0)));
    EXPECT_TRUE(RailGeometry::MeanLuminanceWantsBlack(0.56));
    const RgbaColor grey56 { 0.56f, 0.56f, 0.56f, 1 };
    EXPECT_TRUE(RailGeometry::ContrastIsBlack(std::nullopt, std::make_pair(grey56, grey56), true));
    // Luminance weights red by 0.2126 and green by 0.7152; half of the green weight is 0.3576.
    EXPECT_NEAR(RailGeometry::Luminance({ 1, 0, 0, 1 }), 0.2126, 1e-9);
    EXPECT_NEAR(RailGeometry::Luminance({ 0, 0.5f, 0, 1 }), 0.3576, 1e-9);
}

TEST(RailGeometry, OrderByPositionIsStable)
{
    // Gives indices sorted by position, and equal positions keep their input order. So the two 10s
    // at indices 1 and 4 give 1 then 4, and the two 50s at 0 and 2 give 0 then 2.
    EXPECT_EQ(RailGeometry::OrderByPosition({ 50, 10, 50, 30, 10 }), (QList<int> { 1, 4, 3, 0, 2 }));
    EXPECT_EQ(RailGeometry::OrderByPosition({}), QList<int>());
    // The first icon dragged past the last.
    EXPECT_EQ(RailGeometry::OrderByPosition({ 200, 50, 90, 130 }), (QList<int> { 1, 2, 3, 0 }));
}
