/*
 * Builds a line's glyphs once in the constructor (elided, aligned, centred) so that Draw only sets
 * pen and font and draws the prepared static text.
 */
#include "UI/Panel/PreparedLine.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTransform>

#include <cmath>

PreparedLine::PreparedLine(const QRectF &frame, const QString &text, const QFont &font, const QColor &color,
                           Qt::Alignment horizontal)
    : m_font(font)
    , m_color(color)
{
    // An empty text or a frame without width leaves m_empty true, and Draw then draws nothing.
    if (frame.width() <= 0 || text.isEmpty())
        return;
    const QFontMetricsF metrics(font);
    m_text.setText(metrics.elidedText(text, Qt::ElideRight, frame.width()));
    m_text.setTextFormat(Qt::PlainText);
    m_text.setPerformanceHint(QStaticText::AggressiveCaching);
    m_text.prepare(QTransform(), font);
    const qreal width = m_text.size().width();
    // Right alignment ends the elided text at frame.right(); any other flag starts it at
    // frame.left().
    const qreal x = (horizontal & Qt::AlignRight) ? frame.right() - width : frame.left();
    // Centred on the font's height and rounded to whole pixels: top 10, height 30, font height 17
    // gives 16.5, which rounds to 17.
    m_origin = QPointF(x, std::round(frame.top() + (frame.height() - metrics.height()) / 2));
    m_empty = false;
}

void PreparedLine::Draw(QPainter &painter) const
{
    if (m_empty)
        return;
    painter.save();
    painter.setPen(m_color);
    painter.setFont(m_font);
    painter.drawStaticText(m_origin, m_text);
    painter.restore();
}
