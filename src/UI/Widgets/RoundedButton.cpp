/*
 * Paints the button through the style with its bevel narrowed by BevelInset on each side, while
 * the widget's whole rectangle still takes clicks.
 */
#include "UI/Widgets/RoundedButton.h"

#include <QStyleOptionButton>
#include <QStylePainter>

RoundedButton::RoundedButton(const QString &title, QWidget *parent)
    : QPushButton(title, parent)
{
}

QRect RoundedButton::BevelRect() const { return rect().adjusted(BevelInset, 0, -BevelInset, 0); }

void RoundedButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.rect = BevelRect();
    painter.drawControl(QStyle::CE_PushButton, option);
}
