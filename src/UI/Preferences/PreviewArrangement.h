#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the preferences window and the live preview panel go, so that the preview never hides what it previews
// for. With room on the screen for both side by side, the panel sits beside the window, top edges aligned, and
// the window moves aside only as far as the panel needs (staying whole on the screen). Without that room, the
// window goes to one edge and the panel to the other, at the height where it covers the least of the window and
// none of the areas to keep clear (the tab bar, the controls being changed); it then lies over the window and
// must pass clicks through. Screen coordinates; the window's rectangles are its frame.
struct PreviewArrangement
{
    // Between the window and the panel side by side.
    static constexpr int Gap = 12;

    QPoint WindowTopLeft;
    QPoint PanelTopLeft;
    // The panel lies over part of the window.
    bool Overlaps = false;

    // `keepClear`: rectangles relative to the window frame's top left.
    static PreviewArrangement For(const QRect &window, QSize panel, const QRect &available,
                                  const QList<QRect> &keepClear);
};
