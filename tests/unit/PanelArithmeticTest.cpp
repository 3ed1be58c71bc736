/*
 * Checks the pure arithmetic behind the panel, each function fed values and compared with exact
 * numbers. PanelLayout turns section counts, rail and user sizes and screen limits into a grid,
 * frames, scroll offsets, a scroll thumb, cursor anchors and resize cursors. PanelPlacement keeps
 * the panel's origin and size inside the screen with an 8-point margin and resizes it from dragged
 * edges. PanelNavigation moves keyboard focus through headers and items and keeps it across
 * rebuilds, and KeyInput routes a key to the palette or the view.
 */
#include "UI/Panel/KeyInput.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/PanelNavigation.h"
#include "UI/Panel/PanelPlacement.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

// A grid input with n visible sections and no rail, the base most cases then change.
PanelLayout::Input Sections(int n, int columns, bool rowMajor = true)
{
    PanelLayout::Input input;
    input.VisibleCount = n;
    input.ColumnsSetting = columns;
    input.RowMajor = rowMajor;
    input.RailShown = false;
    return input;
}

} // namespace

TEST(PanelLayout, GridColumnsLinesAndCells)
{
    // With no sections there is still one column, and the empty stack is 12 high: the 6 above and
    // 6 below seen in the stacking test.
    const PanelLayout::Grid none = PanelLayout::ComputeGrid(Sections(0, 3));
    EXPECT_EQ(none.Columns, 1);
    EXPECT_EQ(none.Lines, 0);
    EXPECT_DOUBLE_EQ(PanelLayout::StackSections(none, {}).Height, 12);

    const PanelLayout::Grid rows = PanelLayout::ComputeGrid(Sections(4, 3, true));
    EXPECT_EQ(rows.Lines, 2);
    EXPECT_EQ(PanelLayout::CellsOfLine(rows, 4, 0), (QList<int> { 0, 1, 2 }));
    EXPECT_EQ(PanelLayout::CellsOfLine(rows, 4, 1), (QList<int> { 3 }));
    const PanelLayout::Grid columns = PanelLayout::ComputeGrid(Sections(4, 3, false));
    EXPECT_EQ(PanelLayout::CellsOfLine(columns, 4, 0), (QList<int> { 0, 2 }));
    EXPECT_EQ(PanelLayout::CellsOfLine(columns, 4, 1), (QList<int> { 1, 3 }));

    // A setting of 5 with 4 sections gives 3 columns, 3 with 2 sections gives 2, and zero or below
    // gives 1.
    const struct
    {
        int Setting, Visible, Columns;
    } cases[] = { { 5, 4, 3 }, { 0, 4, 1 }, { -2, 4, 1 }, { 3, 2, 2 } };
    for (const auto &c : cases)
        EXPECT_EQ(PanelLayout::ComputeGrid(Sections(c.Visible, c.Setting)).Columns, c.Columns) << c.Setting;
}

TEST(PanelLayout, WidthsFollowTheRailAndTheUserSize)
{
    PanelLayout::Input vertical = Sections(2, 1);
    vertical.RailShown = true;
    vertical.RailIconSize = 32;
    const PanelLayout::Grid grid = PanelLayout::ComputeGrid(vertical);
    const PanelLayout::Frames frames = PanelLayout::ComputeFrames(vertical, grid, 100);
    // With a 32-point icon the vertical rail takes 48, so the view is 48 + 280 = 328; the divider
    // is the rail's last column, x 47, and the sections start at 48.
    EXPECT_DOUBLE_EQ(frames.View.width(), 328);
    EXPECT_EQ(frames.Divider, QRectF(47, 0, 1, 100));
    EXPECT_EQ(frames.Sections, QRectF(48, 0, 280, 100));

    PanelLayout::Input horizontal = Sections(1, 1);
    horizontal.RailShown = true;
    horizontal.RailHorizontal = true;
    horizontal.RailLength = 420;
    // A horizontal rail widens the grid to its length, 420, but a 200 rail leaves the 280 default.
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeGrid(horizontal).Width, 420);
    horizontal.RailLength = 200;
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeGrid(horizontal).Width, 280);
    horizontal.VisibleCount = 3;
    horizontal.ColumnsSetting = 3;
    horizontal.RailLength = 300;
    const PanelLayout::Grid three = PanelLayout::ComputeGrid(horizontal);
    // Three columns under a 300 rail: (300 − 24) / 3 = 92 each, yet they need 480 at least.
    EXPECT_DOUBLE_EQ(three.ColumnWidth, 92);
    EXPECT_DOUBLE_EQ(three.MinimumWidth, 480);
    const PanelLayout::Frames top = PanelLayout::ComputeFrames(horizontal, three, 50);
    // The sections keep the rail's width; the view, background and rail grow to the minimum.
    EXPECT_DOUBLE_EQ(top.View.width(), 480);
    EXPECT_EQ(top.Rail, QRectF(0, 0, 480, 48));
    EXPECT_EQ(top.Sections, QRectF(0, 48, 300, 50));
    EXPECT_DOUBLE_EQ(top.MinWidth, 480);

    PanelLayout::Input user = Sections(1, 1);
    user.RailShown = true;
    user.RailIconSize = 24;
    user.UserWidth = 500;
    // A 24-point icon gives a rail of 500 − 460 = 40, so a user width of 500 leaves 460 for the
    // grid; a user width of 100 is raised to 160.
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeGrid(user).Width, 460);
    user.UserWidth = 100;
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeGrid(user).Width, 160);
}

TEST(PanelLayout, UserHeightAndUnusableStoredSizes)
{
    PanelLayout::Input input = Sections(1, 1);
    const PanelLayout::Grid grid = PanelLayout::ComputeGrid(input);
    input.UserHeight = 50;
    // A user height below the contents is ignored and 120 stays.
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeFrames(input, grid, 120).View.height(), 120);
    input.UserHeight = 300;
    const PanelLayout::Frames taller = PanelLayout::ComputeFrames(input, grid, 120);
    // A taller one enlarges the view to 300 while the sections keep their 120 at the top.
    EXPECT_DOUBLE_EQ(taller.View.height(), 300);
    EXPECT_EQ(taller.Sections, QRectF(0, 0, 280, 120));

    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Infinite, not-a-number, negative and zero sizes all become 0, meaning no stored size; a huge
    // one is capped at the given maximum, 1600.
    for (const double bad : { inf, -inf, nan, -5.0, 0.0 })
        EXPECT_DOUBLE_EQ(PanelLayout::SaneUserSize(bad, 1600), 0) << bad;
    EXPECT_DOUBLE_EQ(PanelLayout::SaneUserSize(1e30, 1600), 1600);
    input.UserWidth = nan;
    input.UserHeight = inf;
    // So stored nonsense falls back to the 280 default width and the contents' 120 height.
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeGrid(input).Width, 280);
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeFrames(input, grid, 120).View.height(), 120);
}

TEST(PanelLayout, AHeightLimitCutsTheViewAndTheSectionsScroll)
{
    PanelLayout::Input vertical = Sections(3, 1);
    vertical.RailShown = true;
    vertical.RailIconSize = 32;
    vertical.RailLength = 200;
    vertical.HeightLimit = 784;
    const PanelLayout::Grid grid = PanelLayout::ComputeGrid(vertical);
    const PanelLayout::Frames tall = PanelLayout::ComputeFrames(vertical, grid, 2000);
    // The view stops at the 784 limit while MinHeight still reports the 2000 of contents; the
    // sections keep their full height and the viewport is the 784-high window onto them.
    EXPECT_DOUBLE_EQ(tall.View.height(), 784);
    EXPECT_DOUBLE_EQ(tall.MinHeight, 2000);
    EXPECT_EQ(tall.Rail, QRectF(0, 0, 48, 784));
    EXPECT_EQ(tall.Sections, QRectF(48, 0, 280, 2000));
    EXPECT_EQ(tall.Viewport, QRectF(48, 0, 280, 784));
    // Contents that fit see no difference.
    const PanelLayout::Frames fits = PanelLayout::ComputeFrames(vertical, grid, 500);
    EXPECT_DOUBLE_EQ(fits.View.height(), 500);
    EXPECT_EQ(fits.Viewport, fits.Sections);
    // A limit of 0 means no limit.
    vertical.HeightLimit = 0;
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeFrames(vertical, grid, 2000).View.height(), 2000);
    // A user height above the contents leaves room below them, up to the limit.
    vertical.HeightLimit = 784;
    vertical.UserHeight = 700;
    // With a user height of 700 under the 784 limit, the viewport stays the 500 the sections fill.
    EXPECT_EQ(PanelLayout::ComputeFrames(vertical, grid, 500).Viewport, QRectF(48, 0, 280, 500));

    PanelLayout::Input horizontal = Sections(3, 1);
    horizontal.RailShown = true;
    horizontal.RailHorizontal = true;
    horizontal.RailIconSize = 32;
    horizontal.HeightLimit = 584;
    const PanelLayout::Frames top = PanelLayout::ComputeFrames(horizontal, PanelLayout::ComputeGrid(horizontal), 2000);
    EXPECT_DOUBLE_EQ(top.View.height(), 584);
    EXPECT_EQ(top.Rail, QRectF(0, 0, 280, 48));
    // Below a 48-high rail, the viewport gets 584 − 48 = 536.
    EXPECT_EQ(top.Viewport, QRectF(0, 48, 280, 536));
}

TEST(PanelLayout, AWidthLimitNarrowsTheViewAndTheRailScrolls)
{
    // Thirty favorites on a horizontal rail: 10 + 30 × 40 + 40 + 32 + 10 = 1292 points, on a 1280-wide screen.
    PanelLayout::Input horizontal = Sections(3, 1);
    horizontal.RailShown = true;
    horizontal.RailHorizontal = true;
    horizontal.RailIconSize = 32;
    horizontal.RailLength = 1292;
    // The 1280 screen less the 8-point margin at each end.
    horizontal.WidthLimit = 1264;
    const PanelLayout::Grid grid = PanelLayout::ComputeGrid(horizontal);
    // The rail's 1292 is held to the limit, both as the width and as the minimum.
    EXPECT_DOUBLE_EQ(grid.Width, 1264);
    EXPECT_DOUBLE_EQ(grid.MinimumWidth, 1264);
    const PanelLayout::Frames wide = PanelLayout::ComputeFrames(horizontal, grid, 200);
    EXPECT_DOUBLE_EQ(wide.View.width(), 1264);
    EXPECT_EQ(wide.Rail, QRectF(0, 0, 1264, 48));
    // The rail's frame is 1264 wide but its content keeps 1292, so the 28 extra scroll.
    EXPECT_EQ(wide.RailContent, QSizeF(1292, 48));
    EXPECT_EQ(wide.Viewport, QRectF(0, 48, 1264, 200));
    // A rail that fits spans the view, its gear at the far end.
    horizontal.RailLength = 500;
    EXPECT_EQ(PanelLayout::ComputeFrames(horizontal, PanelLayout::ComputeGrid(horizontal), 200).RailContent,
              QSizeF(500, 48));
    horizontal.RailLength = 200;
    // A 200 rail's content stretches to the 280 view width, putting the gear at the far end.
    EXPECT_EQ(PanelLayout::ComputeFrames(horizontal, PanelLayout::ComputeGrid(horizontal), 200).RailContent,
              QSizeF(280, 48));

    // A user width beyond the screen, three columns beside a vertical rail: the sections take what is left.
    PanelLayout::Input vertical = Sections(3, 3);
    vertical.RailShown = true;
    vertical.RailIconSize = 32;
    vertical.RailLength = 1292;
    vertical.UserWidth = 1500;
    vertical.WidthLimit = 1264;
    vertical.HeightLimit = 784;
    const PanelLayout::Grid columns = PanelLayout::ComputeGrid(vertical);
    // The user's 1500 is held to 1264, less the 48 rail: 1216, shared by three columns after 24 of
    // gaps.
    EXPECT_DOUBLE_EQ(columns.Width, 1216);
    EXPECT_DOUBLE_EQ(columns.ColumnWidth, (1216 - 24) / 3.0);
    const PanelLayout::Frames side = PanelLayout::ComputeFrames(vertical, columns, 300);
    EXPECT_EQ(side.View, QSizeF(1264, 784));
    // The rail taller than the view scrolls beside the sections.
    EXPECT_EQ(side.Rail, QRectF(0, 0, 48, 784));
    EXPECT_EQ(side.RailContent, QSizeF(48, 1292));
    // No bound: the natural width.
    vertical.WidthLimit = 0;
    // Without the limit, the user's 1500 less the rail: 1452.
    EXPECT_DOUBLE_EQ(PanelLayout::ComputeGrid(vertical).Width, 1452);
}

TEST(PanelLayout, ScrollOffsetsAndTheIndicator)
{
    const struct
    {
        double Offset, Top, Bottom, Expected;
    } reveals[] = {
        { 0, 100, 130, 0 }, // already in view
        { 0, 900, 930, 930 - 500 }, // below: its bottom meets the viewport's
        { 600, 100, 130, 100 }, // above: its top meets the viewport's
        { 0, 1900, 2100, 1500 }, // past the end: the last offset there is
        { 300, 200, 900, 200 }, // taller than the viewport: its top wins
    };
    // Content 2000 and viewport 500, so offsets run from 0 to 1500.
    for (const auto &r : reveals)
        EXPECT_DOUBLE_EQ(PanelLayout::RevealScroll(r.Offset, r.Top, r.Bottom, 2000, 500), r.Expected) << r.Top;
    EXPECT_DOUBLE_EQ(PanelLayout::ClampScroll(-20, 2000, 500), 0);
    EXPECT_DOUBLE_EQ(PanelLayout::ClampScroll(1800, 2000, 500), 1500);
    // Content shorter than the viewport can only sit at 0.
    EXPECT_DOUBLE_EQ(PanelLayout::ClampScroll(40, 300, 500), 0);

    // No thumb when the content fits.
    EXPECT_FALSE(PanelLayout::IndicatorThumb(0, 500, 500, 484));
    const auto first = PanelLayout::IndicatorThumb(0, 2000, 500, 484);
    ASSERT_TRUE(first);
    EXPECT_DOUBLE_EQ(first->first, 0);
    // The thumb's length is viewport over content times the track: 500 / 2000 × 484 = 121.
    EXPECT_DOUBLE_EQ(first->second, 121);
    const auto last = PanelLayout::IndicatorThumb(1500, 2000, 500, 484);
    // At the last offset the thumb ends flush with the 484 track; below, 500 / 100000 × 484, about
    // 2.4, is raised to 24.
    EXPECT_DOUBLE_EQ(last->first + last->second, 484);
    // A very long history keeps a thumb one can see.
    EXPECT_DOUBLE_EQ(PanelLayout::IndicatorThumb(0, 100000, 500, 484)->second, 24);
}

TEST(PanelLayout, ExpandedSectionsInOneLineStackTheirItems)
{
    const PanelLayout::Grid grid = PanelLayout::ComputeGrid(Sections(2, 2, true));
    // Two expanded sections with 34-high headers and 100 and 60 of items, side by side in one
    // line.
    const PanelLayout::Stack stack = PanelLayout::StackSections(grid, { { 34, true, 100 }, { 34, true, 60 } });
    // Both start 6 down, sharing the line.
    EXPECT_DOUBLE_EQ(stack.Sections[0].OriginY, 6);
    EXPECT_DOUBLE_EQ(stack.Sections[1].OriginY, 6);
    EXPECT_DOUBLE_EQ(stack.Sections[0].ItemsOffset, 36);
    // The items stack across the line: the first block at 36, below the header, the second 102
    // further, its 100 plus a 2 gap.
    EXPECT_DOUBLE_EQ(stack.Sections[1].ItemsOffset, 36 + 102);
    // 6 at the top, 36 for the header, item blocks of 102 and 62, less the last 2 gap, and 6 at
    // the bottom: 210.
    EXPECT_DOUBLE_EQ(stack.Height, 6 + 36 + 102 + 62 - 2 + 6);
}

TEST(PanelLayout, AnchorsAndCursors)
{
    const QSizeF view(300, 200);
    const QRectF sections(48, 0, 252, 200);
    const QRectF rail(0, 0, 48, 200);
    const QPointF icon(24, 24);
    const QPointF header(100, 23);
    struct Case
    {
        int Mode;
        bool RailHidden;
        bool HasSections;
        std::optional<QPointF> Expected;
    };
    // Mode 0 anchors at the rail icon, or nowhere with the rail hidden. Mode 1 uses the view's
    // centre, (150, 100). Mode 2 uses the first header, else the icon, else nothing. Mode 3 uses
    // the sections' horizontal centre, 48 + 252 / 2 = 174, on the header's line. The unknown mode
    // 7 acts as 0.
    const Case cases[] = {
        { 0, false, true, QPointF(24, 24) },
        { 0, true, true, std::nullopt },
        { 1, true, false, QPointF(150, 100) },
        { 1, false, true, QPointF(150, 100) },
        { 2, false, true, header },
        { 2, false, false, QPointF(24, 24) },
        { 2, true, false, std::nullopt },
        { 3, false, true, QPointF(174, 23) },
        { 3, true, false, std::nullopt },
        { 7, false, true, QPointF(24, 24) },
    };
    for (const Case &c : cases) {
        const auto anchor = PanelLayout::CursorAnchor(
            c.Mode, view, c.HasSections ? std::optional(header) : std::nullopt, sections, c.RailHidden, rail, icon);
        EXPECT_EQ(anchor, c.Expected) << "mode " << c.Mode << " rail hidden " << c.RailHidden;
    }
    // Near the left edge the cursor depends on height: its top end gives the diagonal from
    // top-left, its bottom end the other diagonal, and the middle a horizontal one. Near the top
    // edge it is vertical; inside, an arrow.
    EXPECT_EQ(PanelLayout::CursorAt({ 3, 10 }, { 200, 100 }), Qt::SizeFDiagCursor);
    EXPECT_EQ(PanelLayout::CursorAt({ 3, 90 }, { 200, 100 }), Qt::SizeBDiagCursor);
    EXPECT_EQ(PanelLayout::CursorAt({ 3, 50 }, { 200, 100 }), Qt::SizeHorCursor);
    EXPECT_EQ(PanelLayout::CursorAt({ 50, 3 }, { 200, 100 }), Qt::SizeVerCursor);
    EXPECT_EQ(PanelLayout::CursorAt({ 50, 50 }, { 200, 100 }), Qt::ArrowCursor);
}

TEST(PanelPlacement, OriginsAndClampsKeepTheMargin)
{
    const QRectF a(0, 0, 1440, 875);
    const QSizeF size(280, 300);
    // Converted to a top-left origin: the pointer 100 above the bottom stands the panel above it; so does one
    // whose panel would end on the screen's last rows, within the 8-pixel margin.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 100, 775 }, size, a), QPointF(100, 475));
    // 475 + 300 = 775 fits, so the origin is kept.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 100, 475 }, size, a), QPointF(100, 475));
    // 567 + 300 = 867, exactly 875 − 8, still fits.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 100, 567 }, size, a), QPointF(100, 567));
    // 575 + 300 = 875 runs into the margin, so the panel stands above: 575 − 300 = 275.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 100, 575 }, size, a), QPointF(100, 275));
    // 1300 + 280 passes 1432, so x moves to 1440 − 8 − 280 = 1152.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 1300, 100 }, size, a), QPointF(1152, 100));
    // Too near the corner, the origin is pulled in to the margin.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 2, 2 }, size, a), QPointF(8, 8));
    // With an offset the origin is the pointer less it: (400 − 20, 300 − 20).
    EXPECT_EQ(PanelPlacement::OriginFor(QPointF(20, 20), { 400, 300 }, size, a), QPointF(380, 280));
    // Taller than the screen: the top edge wins, so the rail and the first rows stay reachable.
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 10, 10 }, QSizeF(280, 900), a), QPointF(10, 8));
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 10, 870 }, QSizeF(280, 900), a), QPointF(10, 8));
    // Centred across, (1440 − 280) / 2 = 580, and 8 down.
    EXPECT_EQ(PanelPlacement::CenteredOrigin(QSizeF(280, 900), a), QPointF(580, 8));
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 1270, 10 }, size, std::nullopt), QPointF(992, 10));
    // The full-size panel of a laptop's screen, from a press on its last row and from the tray's centred show.
    const QRectF laptop(0, 0, 1280, 800);
    const QSizeF full(1264, 784);
    EXPECT_EQ(PanelPlacement::OriginFor(std::nullopt, { 640, 799 }, full, laptop), QPointF(8, 8));
    EXPECT_EQ(PanelPlacement::CenteredOrigin(full, laptop), QPointF(8, 8));

    // Across, (1440 − 600) / 2 = 420; the expected 193.75 down sits above the midpoint of 237.5.
    EXPECT_EQ(PanelPlacement::CenteredOrigin({ 600, 400 }, a), QPointF(420, 193.75));
    // To the frame's right with a 12 gap: 100 + 500 + 12 = 612.
    EXPECT_EQ(PanelPlacement::PreviewOrigin({ 100, 50, 500, 400 }, size, a), QPointF(612, 50));
    // No room right of 1000 + 400, so to the left: 1000 − 12 − 280 = 708.
    EXPECT_EQ(PanelPlacement::PreviewOrigin({ 1000, 50, 400, 400 }, size, a), QPointF(708, 50));
    // Neither side fits beside a frame this wide, so the panel is clamped to the margin over it.
    EXPECT_EQ(PanelPlacement::PreviewOrigin({ 100, 50, 1300, 400 }, size, a), QPointF(8, 50));
    // Without a screen nothing limits the right side: 1412.
    EXPECT_EQ(PanelPlacement::PreviewOrigin({ 100, 50, 1300, 400 }, size, std::nullopt), QPointF(1412, 50));
    // The top is kept where it fits; 700 + 300 overflows, so y becomes 875 − 8 − 300 = 567.
    EXPECT_EQ(PanelPlacement::KeepTopOrigin({ 100, 700 }, size, a), QPointF(100, 567));
    // Without a screen the origin is returned as given.
    EXPECT_EQ(PanelPlacement::KeepTopOrigin({ 100, 700 }, size, std::nullopt), QPointF(100, 700));
    // A frame left above or beside the screen by an earlier size comes back inside it.
    EXPECT_EQ(PanelPlacement::KeepTopOrigin({ 1300, -140 }, size, a), QPointF(1152, 8));
    EXPECT_EQ(PanelPlacement::KeepTopOrigin({ 100, -140 }, QSizeF(280, 900), a), QPointF(100, 8));

    // The maximum size leaves the margin at each end of the screen, across and down; a large screen keeps the
    // limit.
    const QSizeF limit(1600, 1200);
    // 1280 − 16 across and 800 − 16 down.
    EXPECT_EQ(PanelPlacement::MaximumFrameSize(limit, QRectF(0, 0, 1280, 800)), QSize(1264, 784));
    // The screen's 1056 height less 16 gives 1040, under the 1200 limit, while its width is held
    // to 1600.
    EXPECT_EQ(PanelPlacement::MaximumFrameSize(limit, QRectF(0, 24, 1920, 1056)), QSize(1600, 1040));
    EXPECT_EQ(PanelPlacement::MaximumFrameSize(limit, QRectF(0, 0, 2560, 1440)), QSize(1600, 1200));
    EXPECT_EQ(PanelPlacement::MaximumFrameSize(limit, std::nullopt), QSize(1600, 1200));
}

TEST(PanelPlacement, EdgesDragsAndContainment)
{
    const QSizeF size(300, 200);
    // Near the left edge of a 300 × 200 frame, and far from the bottom.
    const auto left = PanelPlacement::EdgesAt({ 5, 170 }, size);
    EXPECT_TRUE(left.Left && !left.Bottom && !left.Top && !left.Right);
    const auto corner = PanelPlacement::EdgesAt({ 10, 190 }, size);
    EXPECT_TRUE(corner.Left && corner.Bottom && !corner.Top);
    // On a tiny height both bands overlap and the bottom one wins.
    EXPECT_TRUE(PanelPlacement::EdgesAt({ 150, 6 }, { 300, 12 }).Bottom);
    EXPECT_FALSE(PanelPlacement::EdgesAt({ 150, 100 }, size).Any());

    const QRectF start(100, 100, 300, 200);
    PanelPlacement::Edges leftEdge;
    leftEdge.Left = true;
    // DragFrame returns none when the frame would not change: dragging the left edge 50 inward
    // would leave 250, below the 300 minimum, so the width stays.
    EXPECT_FALSE(PanelPlacement::DragFrame(start, { 50, 0 }, leftEdge, { 300, 80 }, { 1600, 1200 }, start));
    // Dragged outward 50: x 50 and width 350, with the right edge fixed.
    EXPECT_EQ(*PanelPlacement::DragFrame(start, { -50, 0 }, leftEdge, { 300, 80 }, { 1600, 1200 }, start),
              QRectF(50, 100, 350, 200));
    PanelPlacement::Edges topEdge;
    topEdge.Top = true;
    // Moving the top edge down 150 would leave 50, so the height stops at the 80 minimum and the
    // top moves to 300 − 80 = 220.
    EXPECT_EQ(*PanelPlacement::DragFrame(start, { 0, 150 }, topEdge, { 300, 80 }, { 1600, 1200 }, start),
              QRectF(100, 220, 300, 80));
    PanelPlacement::Edges right;
    right.Right = true;
    // A minimum above the maximum is capped to it.
    EXPECT_EQ(PanelPlacement::DragFrame(start, { 10, 0 }, right, { 2000, 80 }, { 1600, 1200 }, start)->width(), 1600);
    // A 0.4 move gives no change either.
    EXPECT_FALSE(PanelPlacement::DragFrame(start, { 0.4, 0 }, right, { 100, 80 }, { 1600, 1200 }, start));

    // The left and top edges are inside; the right edge at 400 and the bottom at 300 are not.
    EXPECT_TRUE(PanelPlacement::Contains(start, { 100, 100 }));
    EXPECT_FALSE(PanelPlacement::Contains(start, { 400, 150 }));
    EXPECT_FALSE(PanelPlacement::Contains(start, { 150, 300 }));
}

namespace {

// Sections of the given row counts, all collapsed unless listed as expanded.
struct Nav
{
    QList<PanelNavigation::Section> Sections;
    PanelNavigation::Grid Grid;
    // The focus order: each section's header, index -1, followed by its items when it is expanded.
    QList<PanelNavigation::Entry> List() const { return PanelNavigation::Focusables(Sections, {}); }
    int At(int section, int index) const { return PanelNavigation::IndexOf(List(), section, index); }
    // Down and Up step the focus one way or the other through the grid.
    int Down(int focus) const { return PanelNavigation::MoveFocus(List(), focus, +1, Grid, Sections); }
    int Up(int focus) const { return PanelNavigation::MoveFocus(List(), focus, -1, Grid, Sections); }
    std::optional<int> Right(int focus) const
    {
        return PanelNavigation::MoveHorizontal(List(), focus, +1, Grid, Sections);
    }
};

} // namespace

TEST(PanelNavigation, OneColumnWrapsAndTwoColumnsFollowTheGrid)
{
    Nav one { { { true, 2, 1, 2, true }, { false, 3, 1, 3, true } }, { 1, 2, true } };
    // The header and two items of the expanded first section, then the collapsed second section's
    // header: 4.
    EXPECT_EQ(one.List().size(), 4);
    // From -1, no focus, down goes to the first entry.
    EXPECT_EQ(one.Down(-1), 0);
    // In one column, moves wrap: down from the last entry to the first and up from the first to
    // the last.
    EXPECT_EQ(one.Down(3), 0);
    EXPECT_EQ(one.Up(0), 3);

    Nav two { { {}, {}, {} }, { 2, 2, true } };
    EXPECT_EQ(two.Up(two.At(2, -1)), two.At(0, -1));
    EXPECT_EQ(two.Down(two.At(1, -1)), two.At(2, -1));
    Nav column { { {}, {}, {} }, { 2, 2, false } };
    // Column-major puts 0 and 1 in the first column, so down from 1 wraps to 0 and up from 0 to 1.
    EXPECT_EQ(column.Down(column.At(1, -1)), column.At(0, -1));
    EXPECT_EQ(column.Up(column.At(0, -1)), column.At(1, -1));
}

TEST(PanelNavigation, ColumnMajorItemGridMovesRight)
{
    // Five items in three item columns of two lines, then a section in the next grid column.
    Nav nav { { { true, 5, 3, 2, false }, {} }, { 2, 1, true } };
    EXPECT_EQ(nav.Right(nav.At(0, 1)), nav.At(0, 3));
    EXPECT_EQ(nav.Right(nav.At(0, 3)), nav.At(0, 4));
    EXPECT_EQ(nav.Right(nav.At(0, 4)), nav.At(1, -1));
    EXPECT_FALSE(nav.Right(nav.At(1, -1)));
    // Down from the header enters the items at 0; up from 2, the top of its column, returns to the
    // header.
    EXPECT_EQ(nav.Down(nav.At(0, -1)), nav.At(0, 0));
    EXPECT_EQ(nav.Up(nav.At(0, 2)), nav.At(0, -1));
    // Down from an item column's bottom goes to the header below, here the section's own (one grid line).
    EXPECT_EQ(nav.Down(nav.At(0, 1)), nav.At(0, -1));
}

TEST(PanelNavigation, RebuildKeepsTheRowOrThePosition)
{
    int a, b, c;
    const QList<PanelNavigation::Entry> before { { 0, -1, &a }, { 0, 0, &b }, { 1, -1, &c } };
    const QList<PanelNavigation::Entry> moved { { 1, -1, &c }, { 0, -1, &a }, { 0, 0, &b } };
    // Entries match by pointer: b, focused at 1, is found at 2 after the move.
    EXPECT_EQ(PanelNavigation::Reconcile(before, 1, moved), 2);
    const QList<PanelNavigation::Entry> collapsed { { 0, -1, &a }, { 1, -1, &c } };
    // c keeps its pointer and now sits at 1.
    EXPECT_EQ(PanelNavigation::Reconcile(before, 2, collapsed), 1);
    // b is gone, so the old position 1 is held to the last entry, 0.
    EXPECT_EQ(PanelNavigation::Reconcile(before, 1, { { 0, -1, &a } }), 0);
    // No entries, or no focus before, give -1.
    EXPECT_EQ(PanelNavigation::Reconcile(before, 1, {}), -1);
    EXPECT_EQ(PanelNavigation::Reconcile(before, -1, moved), -1);
}

TEST(KeyInput, RoutesPaletteEscapeAndView)
{
    using R = KeyInput::Route;
    struct Case
    {
        int Key;
        Qt::KeyboardModifiers Modifiers;
        bool Palette;
        R Expected;
    };
    // With the palette open, plain and Shift keys go to it, Control or Meta alone send them to the
    // view, and Control+Shift goes to the palette unless Alt is also held. With the palette closed
    // everything goes to the view, and Escape has its own route.
    const Case cases[] = {
        { Qt::Key_Space, Qt::NoModifier, true, R::Palette },
        { Qt::Key_Space, Qt::ShiftModifier, true, R::Palette },
        { Qt::Key_Space, Qt::MetaModifier, true, R::View },
        { Qt::Key_Space, Qt::ControlModifier, true, R::View },
        { Qt::Key_Space, Qt::NoModifier, false, R::View },
        { Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, true, R::Palette },
        { Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier, true, R::View },
        { Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier, false, R::View },
        { Qt::Key_Escape, Qt::NoModifier, true, R::Escape },
    };
    for (const Case &c : cases)
        EXPECT_EQ(KeyInput::Make(c.Key, c.Modifiers).RouteFor(c.Palette), c.Expected) << c.Key << " " << c.Modifiers;
    // The characters are those of the key without Shift: "s", not "S", and "1".
    EXPECT_EQ(KeyInput::Make(Qt::Key_S, Qt::ShiftModifier).Characters, QStringLiteral("s"));
    EXPECT_EQ(KeyInput::Make(Qt::Key_1, Qt::ShiftModifier).Characters, QStringLiteral("1"));
    // The Meta modifier comes out as the Control flag.
    EXPECT_EQ(KeyInput::Make(Qt::Key_Return, Qt::MetaModifier).Flags, KeyInput::Control);
    EXPECT_EQ(KeyInput::Make(Qt::Key_Down, Qt::NoModifier).Code, KeyInput::Down);
}
