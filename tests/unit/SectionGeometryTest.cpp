/*
 * Tests the pure layout and text helpers of SectionGeometry: item grids, row, header and
 * placeholder frames, metrics scaled by a base font size, digit shortcuts, tool tip trimming,
 * mnemonic lookup and preview placement. Each test feeds fixed inputs and compares the resulting
 * rectangles or values, so the expected numbers spell out the helpers' spacing constants. No state
 * is shared between tests.
 */
#include "UI/Panel/SectionGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

TEST(SectionGeometry, ItemGridFillsRowMajorOrColumnMajor)
{
    // Holds the grid expected when Count items ask for Requested columns; Origins are the top-left
    // corners of the cells in fill order.
    struct Case
    {
        int Count;
        int Requested;
        bool RowMajor;
        int Columns;
        int Rows;
        QList<QPointF> Origins; // for a 300-wide grid with 28-high rows
    };
    // Three columns in a width of 300 with two gaps of 12 give (300 − 24) / 3 = 92 per cell, so
    // each column starts 92 + 12 = 104 to the right of the one before.
    const double cell3 = (300.0 - 24) / 3;
    const double step3 = cell3 + 12;
    // The expected columns never exceed the item count yet stay at least 1, and a request of 0 or
    // below gives 1. Rows are the count divided by the columns, rounded up: 5 items in 3 columns
    // give 2 rows, filled 3 + 2 in row-major order or 2 + 2 + 1 in column-major order.
    const Case cases[] = {
        { 0, 3, true, 1, 0, {} },
        { 5, 3, true, 3, 2, { { 0, 0 }, { step3, 0 }, { 2 * step3, 0 }, { 0, 28 }, { step3, 28 } } },
        { 5, 3, false, 3, 2, { { 0, 0 }, { 0, 28 }, { step3, 0 }, { step3, 28 }, { 2 * step3, 0 } } },
        { 1, 3, true, 1, 1, { { 0, 0 } } },
        { 2, 0, true, 1, 2, { { 0, 0 }, { 0, 28 } } },
        { 2, -2, false, 1, 2, { { 0, 0 }, { 0, 28 } } },
        // Column-major keeps R = 2, so the third column stays empty.
        { 4, 3, false, 3, 2, { { 0, 0 }, { 0, 28 }, { step3, 0 }, { step3, 28 } } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Count << " items, " << c.Requested << " columns, row-major "
                                        << c.RowMajor);
        const SectionGeometry::Grid grid = SectionGeometry::ItemGrid(c.Count, c.Requested, c.RowMajor, 300, 28);
        EXPECT_EQ(grid.Columns, c.Columns);
        EXPECT_EQ(grid.Rows, c.Rows);
        // Cell width is derived from the expected column count rather than listed per case; one
        // column gets the full 300.
        EXPECT_DOUBLE_EQ(grid.CellWidth, (300.0 - 12 * (c.Columns - 1)) / c.Columns);
        // Height has a floor of one row even with no items, then adds 4: 2 rows give 56 + 4 = 60,
        // and 0 rows give 28 + 4 = 32.
        EXPECT_DOUBLE_EQ(grid.ItemsHeight, std::max(c.Rows * 28.0, 28.0) + 4);
        ASSERT_EQ(grid.CellOrigins.size(), c.Origins.size());
        for (qsizetype i = 0; i < c.Origins.size(); ++i) {
            EXPECT_DOUBLE_EQ(grid.CellOrigins[i].x(), c.Origins[i].x()) << "item " << i;
            EXPECT_DOUBLE_EQ(grid.CellOrigins[i].y(), c.Origins[i].y()) << "item " << i;
        }
    }
}

TEST(SectionGeometry, MetricsFollowTheBaseSize)
{
    struct Case
    {
        double Base;
        double Header;
        double Row;
        double Hint;
    };
    // Header and row heights grow one for one with bases above 13 (21 + B and 15 + B, so 20 gives
    // 41 and 35). Bases of 10 and 12.5 give the same 34 and 28 as 13, while the hint width follows
    // its own scale.
    for (const Case &c : { Case { 13, 34, 28, 14 }, Case { 16, 37, 31, 16 }, Case { 10, 34, 28, 12 },
                           Case { 12.5, 34, 28, 14 }, Case { 20, 41, 35, 19 } }) {
        SCOPED_TRACE(c.Base);
        EXPECT_DOUBLE_EQ(SectionGeometry::HeaderHeight(c.Base), c.Header);
        EXPECT_DOUBLE_EQ(SectionGeometry::RowHeight(c.Base), c.Row);
        EXPECT_DOUBLE_EQ(SectionGeometry::HintWidth(c.Base), c.Hint);
    }
}

TEST(SectionGeometry, RowFramesMakeRoomForButtonsAndHint)
{
    // Cell 268 wide: W = 260; B 13: hint 14, title height 18.
    struct Case
    {
        int Inline;
        bool Hint;
        double TitleWidth;
        double FirstButtonX;
    };
    // Title width starts at W − 39 = 221 and loses 28 for one button, 50 for two, and 14 for the
    // hint. The first button starts 4 in from the right edge, left of the hint, and the buttons
    // are spaced 22 apart.
    const Case cases[] = {
        { 0, false, 260 - 39, 0 },
        { 1, false, 260 - 39 - 28, 260 - 4 - 22 },
        { 2, false, 260 - 39 - 50, 260 - 4 - 44 },
        { 0, true, 260 - 39 - 14, 0 },
        { 1, true, 260 - 39 - 28 - 14, 260 - 4 - 14 - 22 },
        { 2, true, 260 - 39 - 50 - 14, 260 - 4 - 14 - 44 },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.Inline << " buttons, hint " << c.Hint);
        const auto frames = SectionGeometry::ItemRow(100, 56, 268, 28, 13, c.Hint, c.Inline);
        // The row is the cell inset by 4 on each side: x 100 becomes 104 and width 268 becomes
        // 260, while y and height pass through.
        EXPECT_EQ(frames.Row, QRectF(104, 56, 260, 28));
        // Icon, title, buttons and hint are in the row's own coordinates, so the cell's x of 100
        // never shows in them.
        EXPECT_EQ(frames.Icon, QRectF(9, 6, 16, 16));
        EXPECT_EQ(frames.Title, QRectF(31, 5, c.TitleWidth, 18));
        ASSERT_EQ(frames.Buttons.size(), c.Inline);
        for (int i = 0; i < c.Inline; ++i)
            EXPECT_EQ(frames.Buttons[i], QRectF(c.FirstButtonX + 22 * i, 4, 20, 20));
        EXPECT_EQ(frames.Hint.has_value(), c.Hint);
        if (c.Hint) {
            // The hint is 15 high and centred in the 28-high row: (28 − 15) / 2 = 6.5.
            EXPECT_EQ(*frames.Hint, QRectF(260 - 4 - 14, 6.5, 14, 15));
        }
    }
    // A cell too narrow for its buttons and hint brings the title width to 0 instead of a negative
    // value, and a 4-wide cell does the same for the row.
    const auto narrow = SectionGeometry::ItemRow(0, 0, 40, 28, 13, true, 2);
    EXPECT_EQ(narrow.Title.width(), 0);
    EXPECT_EQ(SectionGeometry::ItemRow(0, 0, 4, 28, 13, false, 0).Row.width(), 0);
    // The placeholder moves 12 right of the cell's x, is 22 narrower than the cell, and sits 5
    // below the given y with a height of 18.
    EXPECT_EQ(SectionGeometry::PlaceholderFrame(10, 28, 268, 28, 13), QRectF(22, 28 + 5, 246, 18));
    EXPECT_EQ(SectionGeometry::PlaceholderFrame(0, 0, 10, 28, 13).width(), 0);
}

TEST(SectionGeometry, HeaderFrames)
{
    // The header keeps the given x at y 0. The 19-high title is centred at (34 − 19) / 2 = 7.5 and
    // runs from 38 to 26 short of the right edge. The 12-square chevron sits 10 in from the right
    // and (34 − 12) / 2 = 11 from the top.
    const auto frames = SectionGeometry::Header(280, 268, 34, 13);
    EXPECT_EQ(frames.Header, QRectF(280, 0, 268, 34));
    EXPECT_EQ(frames.Icon, QRectF(10, 8, 18, 18));
    EXPECT_EQ(frames.Title, QRectF(38, 7.5, 268 - 64, 19));
    EXPECT_EQ(frames.Chevron, QRectF(268 - 22, 11, 12, 12));
}

TEST(SectionGeometry, DigitsGoToTheFirstNineActivatableItems)
{
    // An entry of true gets 0 and is not counted; the others take 1 to 9 in order, and every entry
    // after the ninth gets 0.
    EXPECT_EQ(SectionGeometry::Digits(QList<bool>(12, false)), (QList<int> { 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0 }));
    EXPECT_EQ(SectionGeometry::Digits({ false, true, false, false }), (QList<int> { 1, 0, 2, 3 }));
    EXPECT_EQ(SectionGeometry::Digits({ true }), (QList<int> { 0 }));
}

TEST(SectionGeometry, ToolTipIsCutWithoutSplittingACharacter)
{
    const QString exact(600, QLatin1Char('a'));
    // Text of up to 600 UTF-16 units comes back unchanged; longer text keeps its first 600 units
    // and gains an ellipsis.
    EXPECT_EQ(SectionGeometry::ToolTipText(exact), exact);
    EXPECT_EQ(SectionGeometry::ToolTipText(exact + QLatin1Char('b')), exact + QStringLiteral("…"));
    // A face emoji (two UTF-16 units) at units 599 and 600.
    const QString pair
        = QString(599, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    // Keeping 600 units would leave only the first half of the pair, so the cut falls at 599.
    EXPECT_EQ(SectionGeometry::ToolTipText(pair), QString(599, QLatin1Char('a')) + QStringLiteral("…"));
    // A pair that ends exactly at unit 600 is kept whole.
    const QString whole
        = QString(598, QLatin1Char('a')) + QString::fromUtf8("\xF0\x9F\x98\x80") + QStringLiteral("tail");
    EXPECT_EQ(SectionGeometry::ToolTipText(whole), whole.left(600) + QStringLiteral("…"));
}

TEST(SectionGeometry, MnemonicIsTheFirstCaseInsensitiveMatch)
{
    // Case is ignored: 'I' matches the 'i' at index 1. A character that is absent, or a null
    // QChar, gives -1.
    EXPECT_EQ(SectionGeometry::MnemonicIndex(QStringLiteral("Files"), QLatin1Char('I')), 1);
    EXPECT_EQ(SectionGeometry::MnemonicIndex(QStringLiteral("Clipboard"), QLatin1Char('C')), 0);
    EXPECT_EQ(SectionGeometry::MnemonicIndex(QStringLiteral("Timer"), QLatin1Char('X')), -1);
    EXPECT_EQ(SectionGeometry::MnemonicIndex(QStringLiteral("Timer"), QChar()), -1);
}

TEST(SectionGeometry, PreviewSizeAndPlacement)
{
    // These expectations fit a rule where content shrinks so its longer side is at most 280 and
    // then gains 16 in each dimension: 1000×500 → 280×140 → 296×156 and 50×2000 → 7×280 → 23×296.
    // Smaller content keeps its size, so 100×50 becomes 116×66.
    EXPECT_EQ(SectionGeometry::PreviewSize(QSizeF(1000, 500)), QSizeF(296, 156));
    EXPECT_EQ(SectionGeometry::PreviewSize(QSizeF(100, 50)), QSizeF(116, 66));
    EXPECT_EQ(SectionGeometry::PreviewSize(QSizeF(50, 2000)), QSizeF(7 + 16, 296));

    const QRect area(0, 30, 1920, 1050); // bottom edge at 1080
    const QSizeF size(116, 66);
    struct Case
    {
        const char *What;
        QRect Panel;
        double RowCenter;
        QRect Expected;
    };
    // The preview goes 10 beyond the side of the panel with more room, with ties going right, and
    // is centred on the row (500 − 33 = 467). It is then kept inside the area. With a panel from
    // 30 to 1910, the left side has more room, so x = 30 − 126 = −96 is clamped to 0.
    const Case cases[] = {
        { "more room right", QRect(100, 300, 600, 400), 500, QRect(710, 467, 116, 66) },
        { "flush right", QRect(1320, 300, 600, 400), 500, QRect(1320 - 126, 467, 116, 66) },
        { "equal room goes right", QRect(660, 300, 600, 400), 500, QRect(1270, 467, 116, 66) },
        { "row at the very top", QRect(100, 30, 600, 400), 40, QRect(710, 30, 116, 66) },
        { "row at the very bottom", QRect(100, 600, 600, 480), 1070, QRect(710, 1080 - 66, 116, 66) },
        { "wide panel, no room left", QRect(30, 300, 1880, 400), 500, QRect(0, 467, 116, 66) },
        { "wide panel, no room right", QRect(0, 300, 1900, 400), 500, QRect(1920 - 116, 467, 116, 66) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        EXPECT_EQ(SectionGeometry::PreviewFrame(size, c.Panel, c.RowCenter, area), c.Expected);
    }
    // Taller than the area: the bottom edge wins.
    const QRect tall
        = SectionGeometry::PreviewFrame(QSizeF(296, 296), QRect(0, 0, 100, 100), 50, QRect(0, 0, 800, 200));
    EXPECT_EQ(tall.y() + tall.height(), 200);
}
