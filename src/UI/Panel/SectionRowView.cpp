/*
 * A drag starts only after the pointer has moved DragThreshold from the press, and only for a row
 * with Move set. It then raises the row and moves it with the pointer. On release the row either
 * calls Move with a new slot or goes back to where it was pressed.
 */
#include "UI/Panel/SectionRowView.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>

SectionRowView::SectionRowView(QWidget *parent)
    : QWidget(parent)
{
}

void SectionRowView::mousePressEvent(QMouseEvent *event)
{
    m_pressGlobalY = event->globalPosition().y();
    m_startY = y();
    m_dragging = false;
    event->accept();
}

void SectionRowView::mouseMoveEvent(QMouseEvent *event)
{
    if (!Move)
        return;
    const double dy = event->globalPosition().y() - m_pressGlobalY;
    if (!m_dragging && std::abs(dy) < DragThreshold)
        return;
    if (!m_dragging) {
        m_dragging = true;
        raise();
    }
    move(x(), m_startY + static_cast<int>(std::lround(dy)));
}

void SectionRowView::mouseReleaseEvent(QMouseEvent *event)
{
    event->accept();
    if (!m_dragging || !Move)
        return;
    m_dragging = false;
    // Halves go to the even slot.
    const int nearest = static_cast<int>(std::nearbyint(static_cast<double>(y()) / Pitch));
    const int target = std::clamp(nearest, 0, std::max(Count - 1, 0));
    if (target != Index) {
        // Move rebuilds the rows, this one included; it is deleted later, not now.
        const auto move = Move;
        move(Index, target);
    } else {
        this->move(x(), m_startY);
    }
}
