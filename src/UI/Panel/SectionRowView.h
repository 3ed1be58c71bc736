#pragma once

#include <QWidget>

#include <functional>

// One row of the Sections tab. A vertical drag of at least DragThreshold pixels moves the row with the
// pointer; on release it goes to the slot nearest to its y, Pitch pixels apart.
class SectionRowView : public QWidget
{
    Q_OBJECT
public:
    static constexpr int Pitch = 30;
    static constexpr int DragThreshold = 4;

    explicit SectionRowView(QWidget *parent);

    // The row's position in the stored section order; -1 for a section that is not shown.
    int Index = -1;
    // The number of shown sections.
    int Count = 0;
    // None for a row that cannot be dragged.
    std::function<void(int from, int to)> Move;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    bool m_dragging = false;
    // Global, because the row itself moves under the pointer.
    double m_pressGlobalY = 0;
    int m_startY = 0;
};
