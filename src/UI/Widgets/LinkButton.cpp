/*
 * Draws a button as underlined, link-coloured text, with a style focus frame while focused; clicks
 * and signals come from QAbstractButton.
 */
#include "UI/Widgets/LinkButton.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOption>

LinkButton::LinkButton(const QString &title, QWidget *parent)
    : QAbstractButton(parent)
{
    setText(title);
    setCursor(Qt::PointingHandCursor);
    // Tab-only focus keeps a mouse click from taking focus away from a field.
    setFocusPolicy(Qt::TabFocus);
}

QSize LinkButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    // The hint fits the text exactly, with no padding.
    return { metrics.horizontalAdvance(text()), metrics.height() };
}

void LinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    QFont underlined = font();
    underlined.setUnderline(true);
    painter.setFont(underlined);
    painter.setPen(palette().color(QPalette::Link));
    painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text());
    if (hasFocus()) {
        QStyleOptionFocusRect focus;
        focus.initFrom(this);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
    }
}
