/*
 * Paints its source scaled about the centre of the bounding rectangle, after running Underlay,
 * when set, unscaled beneath it; at scale 1 it draws the source directly.
 */
#include "UI/Panel/EntranceScaleEffect.h"

#include <QPainter>

EntranceScaleEffect::EntranceScaleEffect(QObject *parent)
    : QGraphicsEffect(parent)
{
}

void EntranceScaleEffect::SetScale(qreal scale)
{
    if (scale == m_scale)
        return;
    m_scale = scale;
    update();
}

void EntranceScaleEffect::draw(QPainter *painter)
{
    if (m_scale == 1.0) {
        drawSource(painter);
        return;
    }
    QPoint offset;
    const QPixmap content = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
    if (content.isNull())
        return;
    painter->save();
    if (Underlay)
        Underlay(*painter);
    const QPointF center = QRectF(boundingRect()).center();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating, scaling and translating back makes the scale act about the centre, not the
    // origin.
    painter->translate(center);
    painter->scale(m_scale, m_scale);
    painter->translate(-center);
    painter->drawPixmap(offset, content);
    painter->restore();
}
