/*
 * Draws a shortcut cell in two passes: the style first paints the item's background and selection
 * with the text removed, so the text is not drawn twice, and then the text is drawn on its own,
 * right-aligned and elided, inside LabelRect.
 */
#include "UI/Widgets/ShortcutCell.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>

#include <algorithm>

QRect ShortcutCell::LabelRect(const QRect &cell)
{
    // For example, a cell 100 wide and 30 high at y 0 gives a label at y 6 that is 82 wide and 18
    // high; a cell narrower than 18 gives a width of 0.
    return { cell.x(), cell.y() + (cell.height() - LabelHeight) / 2, std::max(cell.width() - RightInset, 0),
             LabelHeight };
}

void ShortcutCell::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem background(option);
    initStyleOption(&background, index);
    const QString text = background.text;
    background.text.clear();
    QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &background, painter, option.widget);

    const QRect label = LabelRect(option.rect);
    painter->save();
    painter->setFont(option.font);
    painter->setPen(option.palette.color(QPalette::PlaceholderText));
    painter->drawText(label, Qt::AlignRight | Qt::AlignVCenter,
                      option.fontMetrics.elidedText(text, Qt::ElideRight, label.width()));
    painter->restore();
}
