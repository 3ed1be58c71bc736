#pragma once

#include <QList>
#include <QPointF>
#include <QRect>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <optional>

// The arithmetic of a panel section: header and row metrics, the item grid, the frames inside a row, digit hints,
// tooltips, the mnemonic letter and the picture preview's placement. Pure values; the widgets apply them.
// B is the panel's base font size in pixels.
class SectionGeometry
{
public:
    static double HeaderHeight(double baseSize);
    static double RowHeight(double baseSize);
    // ceil(B × 0.75) + 4: the product is rounded up before the margin is added.
    static double HintWidth(double baseSize);

    struct Grid
    {
        int Columns = 1; // D
        int Rows = 0; // R
        double CellWidth = 0;
        double ItemsHeight = 0;
        QList<QPointF> CellOrigins; // one per item, in list order
    };
    // Columns D = min(requested, max(n, 1)) (1 when none are requested); rows R = ceil(n / D). Row-major fills
    // line by line, column-major column by column, which can leave trailing columns empty (4 items, 3 columns).
    static Grid ItemGrid(int count, int requestedColumns, bool rowMajor, double totalWidth, double rowHeight);

    struct HeaderFrames
    {
        QRectF Header;
        QRectF Icon;
        QRectF Title;
        QRectF Chevron;
    };
    // Header at (headerX, 0); the other frames are inside the header.
    static HeaderFrames Header(double headerX, double headerWidth, double headerHeight, double baseSize);

    struct RowFrames
    {
        QRectF Row; // in the items grid
        // The rest are inside the row.
        QRectF Icon;
        std::optional<QRectF> Hint;
        QList<QRectF> Buttons;
        QRectF Title;
    };
    // A cell at (x, y) of the given width; a hint only when showHint; inlineCount small buttons at the right end.
    // Widths that would come out negative in a narrow cell are 0.
    static RowFrames ItemRow(double x, double y, double cellWidth, double rowHeight, double baseSize, bool showHint,
                             int inlineCount);
    static QRectF PlaceholderFrame(double x, double y, double cellWidth, double rowHeight, double baseSize);

    // The digit hint of each item: 1..9 for the first nine activatable items in list order, then 0 (no hint);
    // placeholders take none (0).
    static QList<int> Digits(const QList<bool> &isPlaceholder);

    // A tooltip longer than 600 UTF-16 units keeps its first 600 (599 when the cut would split a surrogate pair)
    // and gains "…".
    static QString ToolTipText(const QString &text);

    // Index of the first case-insensitive occurrence of the letter in the title, or -1.
    static int MnemonicIndex(const QString &title, QChar mnemonic);

    // The preview window's size for a picture of the given pixel size: the longer side at most 280, never
    // enlarged, plus an 8-pixel margin on each side. Computed in single precision.
    static QSizeF PreviewSize(QSizeF pictureSize);
    // The preview's frame beside the panel: on the side with more room (ties right), vertically centred on the
    // row and kept inside the available area, the bottom edge winning over the top.
    static QRect PreviewFrame(QSizeF previewSize, const QRect &panelFrame, double rowCenterY, const QRect &area);
};
