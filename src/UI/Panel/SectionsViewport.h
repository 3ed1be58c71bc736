#pragma once

#include <QWidget>

#include <functional>

class QWheelEvent;

// The window onto the panel's sections: it shows the sections view (its content) and scrolls it when the
// sections are taller than the panel may be on its screen. The wheel and the touchpad move it; a thin indicator
// in the theme's colours shows where it is and appears only while the content does not fit. GUI thread only.
class SectionsViewport : public QWidget
{
    Q_OBJECT

public:
    explicit SectionsViewport(QWidget *parent = nullptr);

    QWidget *Content() const { return m_content; }
    // The content's size after a layout; the offset is kept within the new range.
    void SetContentSize(QSize size);
    int Offset() const { return m_offset; }
    bool Overflows() const;
    // Pixels of the content above the top edge, kept within range.
    void ScrollTo(double offset);
    // Scrolls the least that shows the content's band [top, bottom] with a small margin.
    void Reveal(double top, double bottom);

    // After every change of the offset or of what the viewport can show.
    std::function<void()> Scrolled;

protected:
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void Place();

    QWidget *m_content = nullptr;
    QWidget *m_indicator = nullptr;
    int m_offset = 0;
    // A high-resolution wheel or a touchpad sends fractions of a pixel; they add up.
    double m_pendingPixels = 0;
};
