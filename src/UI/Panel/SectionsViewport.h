#pragma once

#include <QWidget>

#include <functional>

class QWheelEvent;

// The window onto the panel's sections (or onto its rail): it shows its content and scrolls it along its
// orientation when the content is longer than the panel may be on its screen. The wheel and the touchpad move it
// (along a horizontal viewport, the wheel's usual turn does too); a thin indicator in the theme's colours shows
// where it is and appears only while the content does not fit. GUI thread only.
class SectionsViewport : public QWidget
{
    Q_OBJECT

public:
    explicit SectionsViewport(QWidget *parent = nullptr, Qt::Orientation orientation = Qt::Vertical);

    QWidget *Content() const { return m_content; }
    // A new orientation starts at the beginning of the content.
    void SetOrientation(Qt::Orientation orientation);
    // The content's size after a layout; the offset is kept within the new range.
    void SetContentSize(QSize size);
    // How far one notch of the wheel scrolls, in pixels; 0 for the rows' own step.
    void SetNotchStep(double pixels) { m_notchStep = pixels; }
    int Offset() const { return m_offset; }
    bool Overflows() const;
    // Pixels of the content before the leading edge (above the top, or left of the left edge), kept within range.
    void ScrollTo(double offset);
    // Scrolls the least that shows the content's band [start, end] along the orientation with a small margin.
    void Reveal(double start, double end);

    // After every change of the offset or of what the viewport can show.
    std::function<void()> Scrolled;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Place();
    // Lengths along the orientation.
    int Length(QSize size) const { return m_orientation == Qt::Vertical ? size.height() : size.width(); }

    Qt::Orientation m_orientation;
    double m_notchStep = 0;
    QWidget *m_content = nullptr;
    QWidget *m_indicator = nullptr;
    int m_offset = 0;
    // A high-resolution wheel or a touchpad sends fractions of a pixel; they add up.
    double m_pendingPixels = 0;
};
