#pragma once

#include <QGraphicsEffect>

#include <functional>

// Draws its widget scaled about the widget's centre (the panel's entrance). What the shrunken content uncovers is
// painted first by Underlay, unscaled: without a compositor that is the screen the window covers.
class EntranceScaleEffect : public QGraphicsEffect
{
    Q_OBJECT

public:
    explicit EntranceScaleEffect(QObject *parent = nullptr);

    std::function<void(QPainter &)> Underlay;

    qreal Scale() const { return m_scale; }
    void SetScale(qreal scale);

protected:
    void draw(QPainter *painter) override;

private:
    qreal m_scale = 1.0;
};
