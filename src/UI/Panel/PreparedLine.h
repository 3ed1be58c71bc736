#pragma once

#include <QColor>
#include <QFont>
#include <QPointF>
#include <QRectF>
#include <QStaticText>
#include <QString>

class QPainter;

// One line of plain text laid out once for its frame: elided at the tail, vertically centred, aligned left or
// right. Rows keep theirs from the build, so a paint only draws the laid-out glyphs (a painter under another
// transform, as during the entrance effect, lays them out again for itself). Cheap to copy.
class PreparedLine
{
public:
    PreparedLine() = default;
    PreparedLine(const QRectF &frame, const QString &text, const QFont &font, const QColor &color,
                 Qt::Alignment horizontal = Qt::AlignLeft);

    void Draw(QPainter &painter) const;

private:
    QStaticText m_text;
    QFont m_font;
    QPointF m_origin;
    QColor m_color;
    bool m_empty = true;
};
