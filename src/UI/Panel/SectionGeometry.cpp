/*
 * Turns a base font size and a few counts and extents into header and row heights, grid cells,
 * frames inside a row, digit hints, shortened tooltips, a mnemonic index and the preview's size
 * and place. Each function takes its inputs as arguments, keeps nothing between calls and is
 * independent of the others, except that ItemRow takes its hint width from HintWidth. ItemGrid's
 * cell width and origins are the x, y and cellWidth that ItemRow and PlaceholderFrame take, and
 * PreviewSize gives the size that PreviewFrame places.
 */
#include "UI/Panel/SectionGeometry.h"

#include <algorithm>
#include <cmath>

namespace {

// Subtracted once per gap, D − 1 times, from the total width before it is split into cells.
constexpr double ColumnGap = 12;
constexpr int MaxToolTipLength = 600;
constexpr float PreviewMaxSide = 280.0f;
constexpr float PreviewMargin = 8.0f;
constexpr int PreviewGap = 10;

}

// Below a base size of 13 the floor wins: B = 10 gives max(31, 34) = 34. RowHeight below has the
// same break point, 13 + 15 = 28.
double SectionGeometry::HeaderHeight(double baseSize) { return std::max(baseSize + 21, 34.0); }

double SectionGeometry::RowHeight(double baseSize) { return std::max(baseSize + 15, 28.0); }

double SectionGeometry::HintWidth(double baseSize) { return std::ceil(baseSize * 0.75) + 4; }

SectionGeometry::Grid SectionGeometry::ItemGrid(int count, int requestedColumns, bool rowMajor, double totalWidth,
                                                double rowHeight)
{
    Grid grid;
    const int n = std::max(count, 0);
    // A negative count is treated as empty, and the columns never outnumber the items: 2 items
    // with 5 requested give 2 columns.
    grid.Columns = requestedColumns > 0 ? std::min(requestedColumns, std::max(n, 1)) : 1;
    // Ceiling division; an empty grid has 0 rows, so the loop below, which divides by Rows, never
    // runs then.
    grid.Rows = (n + grid.Columns - 1) / grid.Columns;
    grid.CellWidth = (totalWidth - ColumnGap * (grid.Columns - 1)) / grid.Columns;
    // An empty grid still takes one row's height, plus 4.
    grid.ItemsHeight = std::max(grid.Rows * rowHeight, rowHeight) + 4;
    grid.CellOrigins.reserve(n);
    for (int i = 0; i < n; ++i) {
        // Column-major with 4 items and 3 columns: R = 2, so items 0 and 1 go to column 0 and
        // items 2 and 3 to column 1.
        const int column = rowMajor ? i % grid.Columns : i / grid.Rows;
        const int line = rowMajor ? i / grid.Columns : i % grid.Rows;
        grid.CellOrigins.append(QPointF(column * (grid.CellWidth + ColumnGap), line * rowHeight));
    }
    return grid;
}

SectionGeometry::HeaderFrames SectionGeometry::Header(double headerX, double headerWidth, double headerHeight,
                                                      double baseSize)
{
    HeaderFrames frames;
    frames.Header = QRectF(headerX, 0, headerWidth, headerHeight);
    frames.Icon = QRectF(10, (headerHeight - 18) / 2, 18, 18);
    frames.Title = QRectF(38, (headerHeight - (baseSize + 6)) / 2, std::max(headerWidth - 38 - 26, 0.0), baseSize + 6);
    frames.Chevron = QRectF(headerWidth - 22, (headerHeight - 12) / 2, 12, 12);
    return frames;
}

SectionGeometry::RowFrames SectionGeometry::ItemRow(double x, double y, double cellWidth, double rowHeight,
                                                    double baseSize, bool showHint, int inlineCount)
{
    RowFrames frames;
    // The row is inset 4 on each side of its cell; the frames after it are relative to the row.
    const double width = std::max(cellWidth - 8, 0.0);
    frames.Row = QRectF(x + 4, y, width, rowHeight);
    frames.Icon = QRectF(9, (rowHeight - 16) / 2, 16, 16);
    double hintWidth = 0;
    if (showHint) {
        hintWidth = HintWidth(baseSize);
        frames.Hint = QRectF(width - 4 - hintWidth, (rowHeight - (baseSize + 2)) / 2, hintWidth, baseSize + 2);
    }
    double inlineWidth = 0;
    if (inlineCount > 0) {
        // Buttons sit 22 apart and end at the hint's left edge: width 200, no hint, 2 buttons
        // gives x0 = 152, so buttons at 152 and 174.
        double x0 = width - 4 - hintWidth - 22.0 * inlineCount;
        for (int i = 0; i < inlineCount; ++i, x0 += 22)
            frames.Buttons.append(QRectF(x0, (rowHeight - 20) / 2, 20, 20));
        inlineWidth = 22.0 * inlineCount + 6;
    }
    const double titleHeight = baseSize + 5;
    // The title starts at 31, past the icon, and keeps 8 on its right clear of the buttons and
    // hint.
    const double titleWidth = std::max(width - 31 - 8 - inlineWidth - hintWidth, 0.0);
    frames.Title = QRectF(31, (rowHeight - titleHeight) / 2, titleWidth, titleHeight);
    return frames;
}

QRectF SectionGeometry::PlaceholderFrame(double x, double y, double cellWidth, double rowHeight, double baseSize)
{
    return QRectF(x + 12, y + (rowHeight - (baseSize + 5)) / 2, std::max(cellWidth - 22, 0.0), baseSize + 5);
}

QList<int> SectionGeometry::Digits(const QList<bool> &isPlaceholder)
{
    QList<int> digits;
    digits.reserve(isPlaceholder.size());
    int rows = 0;
    for (const bool placeholder : isPlaceholder) {
        if (placeholder) {
            digits.append(0);
            continue;
        }
        // Only activatable items advance the counter: [item, placeholder, item] gives [1, 0, 2].
        digits.append(rows < 9 ? rows + 1 : 0);
        ++rows;
    }
    return digits;
}

QString SectionGeometry::ToolTipText(const QString &text)
{
    if (text.size() <= MaxToolTipLength)
        return text;
    int cut = MaxToolTipLength;
    // Index 599 a high and 600 a low surrogate means the pair straddles the cut, so it is dropped
    // whole.
    if (text.at(cut - 1).isHighSurrogate() && text.at(cut).isLowSurrogate())
        --cut;
    return text.left(cut) + QStringLiteral("…");
}

int SectionGeometry::MnemonicIndex(const QString &title, QChar mnemonic)
{
    // A null mnemonic returns -1 without searching the title.
    if (mnemonic.isNull())
        return -1;
    return static_cast<int>(title.indexOf(mnemonic, 0, Qt::CaseInsensitive));
}

QSizeF SectionGeometry::PreviewSize(QSizeF pictureSize)
{
    const float width = static_cast<float>(pictureSize.width());
    const float height = static_cast<float>(pictureSize.height());
    // A 560×280 picture scales by 0.5 to 280×140, giving 296×156 with margins.
    const float scale = std::min(PreviewMaxSide / std::max(width, height), 1.0f);
    return QSizeF(width * scale + 2 * PreviewMargin, height * scale + 2 * PreviewMargin);
}

QRect SectionGeometry::PreviewFrame(QSizeF previewSize, const QRect &panelFrame, double rowCenterY, const QRect &area)
{
    const int width = qRound(previewSize.width());
    const int height = qRound(previewSize.height());
    const int panelRight = panelFrame.x() + panelFrame.width();
    const int areaRight = area.x() + area.width();
    const int rightRoom = areaRight - panelRight;
    const int leftRoom = panelFrame.x() - area.x();
    int x = rightRoom >= leftRoom ? panelRight + PreviewGap : panelFrame.x() - width - PreviewGap;
    // Beside a panel wider than the room around it, the preview covers the panel's edge rather than leave the
    // screen.
    x = std::max(area.x(), std::min(x, areaRight - width));
    int top = qRound(rowCenterY - previewSize.height() / 2);
    // The bottom check runs last, so a preview taller than the area ends at its bottom and may
    // start above its top.
    if (top < area.y())
        top = area.y();
    const int areaBottom = area.y() + area.height();
    if (top + height > areaBottom)
        top = areaBottom - height;
    return QRect(x, top, width, height);
}
