#pragma once

#include <QStyledItemDelegate>

// Paints the palette's shortcut column: right-aligned secondary text, 18 px high and centred, ending 18 px before
// the cell's right edge.
class ShortcutCell : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    static constexpr int LabelHeight = 18;
    static constexpr int RightInset = 18;

    // Where the text goes inside a cell of that rectangle.
    static QRect LabelRect(const QRect &cell);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
