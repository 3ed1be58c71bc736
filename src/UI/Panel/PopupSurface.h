#pragma once

#include <QImage>
#include <QObject>
#include <QPainterPath>
#include <QRect>

#include <future>
#include <memory>
#include <optional>

class QPainter;
class QWidget;

// The rounded, frameless surface of a top-level popup (the panel, the picture preview). With a compositing
// manager the window is truly translucent. Without one, X11 shows a window's transparent pixels as black, so the
// surface keeps a picture of the screen under the window, grabbed for each area just before the window first
// covers it, paints it beneath everything (blurred inside the shape, unchanged at the antialiased edge) and masks
// the window to the pixels the shape touches. Move and resize the window through SetGeometry so newly covered
// areas are grabbed first. GUI thread only.
//
// A show costs what it must: the grab goes straight into the last show's picture memory; the blur, and the whole
// backdrop layer for the fill the window used last, are made on a worker thread while the window maps, and the
// first paint copies that layer; the mask is made once per size, on the native window, so the window's widgets
// paint with a plain rectangle as their clip (Qt sends every drawing under a many-rectangle clip through its
// span machinery and thread pool).
class PopupSurface : public QObject
{
    Q_OBJECT

public:
    // Becomes a child of the window; decides translucency now, so construct it before the window is first shown.
    PopupSurface(QWidget *window, qreal radius);

    // The surface of a window, or nullptr.
    static PopupSurface *Of(const QWidget *window);

    bool Translucent() const { return m_translucent; }
    qreal Radius() const { return m_radius; }

    // Call just before showing the window at its current geometry.
    void PrepareToShow();
    // Lets go of the screen picture, as the window's hiding does; its memory is kept for the next one.
    void DropBackdrop();
    // Makes the window's mask for its size, unless it has it already; done by a show and by a resize while shown.
    void UpdateMask();
    // Moves or resizes the window, grabbing the screen under the newly covered area first, and repaints it.
    void SetGeometry(const QRect &frame);
    // One step of a drag: moves like SetGeometry but repaints only at EndMove, when the drag is over.
    void Move(const QPoint &topLeft);
    void EndMove();

    // Paints the backdrop (without a compositor), the fill inside the shape and a one-pixel inner hairline.
    void Paint(QPainter &painter, const QColor &fill, bool dark) const;
    // Only what lies beneath the window: transparency with a compositor, else the screen picture, unblurred.
    void PaintBackdrop(QPainter &painter) const;
    // The window's own background colour over all of it, at full opacity, as Qt lays it down for a window that
    // does not paint all its pixels itself.
    void FillBackground(QPainter &painter) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

    // What a paint needs of one grab, made off the GUI thread.
    struct Composed;

private:
    void Place(const QRect &frame);
    void CoverArea(const QRect &frame);
    // The window's area within the screen picture, in its logical pixels.
    QRectF BackdropSource() const;
    // The new screen picture for `frame`; what was made from the old one goes, its memory is kept as the spare.
    void SetBackdrop(QImage backdrop, const QRect &frame);
    // The memory of the picture last dropped or replaced, as a picture of `pixels`: new memory when it differs.
    QImage TakeSpare(const QSize &pixels);
    // Starts blurring the new backdrop, and making the backdrop layer for the fill painted last, on the worker.
    void StartComposing();
    // Takes what the worker made, waiting for it when it is not done yet.
    void TakeComposed() const;

    QWidget *m_window;
    qreal m_radius;
    bool m_translucent;
    QRect m_backdropFrame; // global coordinates of m_backdrop
    QImage m_backdrop;
    // Every pixel of the backdrop was read from a screen; else the window's background shows where none was.
    bool m_backdropComplete = false;
    QImage m_spare;
    // The backdrop reduced by the blur factor; painting scales it back up, smoothly.
    mutable QImage m_blurred;
    // The reduced copy with the window's fill over it, and the fill it has.
    mutable QImage m_filled;
    mutable std::optional<QRgb> m_filledFor;
    // The whole backdrop as an opaque paint draws it (the plain backdrop in the corners, the filled blurred copy
    // inside the shape), for the window's geometry, fill, density and radius it was made for.
    mutable QImage m_layer;
    mutable QRect m_layerGeometry;
    mutable QRgb m_layerFill = 0;
    mutable qreal m_layerRatio = 0;
    mutable qreal m_layerRadius = -1;
    // The memory of the last layer, for the next one.
    mutable QImage m_layerSpare;
    // The fill of the last opaque paint: the next show's layer is made with it.
    mutable std::optional<QRgb> m_lastFill;
    mutable std::future<std::shared_ptr<Composed>> m_composing;
    // What the window's mask was made for: the same shape need not be computed and sent again.
    QSize m_maskSize;
    qreal m_maskRadius = -1;
    bool m_moving = false;
};
