#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>

// Where the preferences window and the live preview panel go, so that the preview never hides what the user
// works with: the window's title bar and tab bar, and the shown tab's controls. The panel goes where it shows
// at its own size, then where it covers the least of the window, then where the window moves the least, then
// nearest the window's right side with the top edges aligned. So with room on the screen it sits beside the
// window (which moves aside only as far as the panel needs, staying whole on the screen); without, it lies
// over the shown tab's empty part, and where even that is too small it shows smaller (its content scrolls, as
// on a small screen). Only when no room holds even the least size it may have does it cover something kept
// clear, as little as it can. Screen coordinates; the window's rectangles are its frame, the window manager's
// title bar and borders included.
struct PreviewArrangement
{
    // Between the panel and the window beside it, and between the panel and what it keeps clear.
    static constexpr int Gap = 12;

    QPoint WindowTopLeft;
    // Where the panel goes, at its own size or less.
    QRect Panel;
    // The panel lies over part of the window.
    bool Overlaps = false;

    // `keepClear`: rectangles relative to the window frame's top left.
    // `least`: the smallest size the panel may be given where its own does not fit.
    static PreviewArrangement For(const QRect &window, QSize panel, QSize least, const QRect &available,
                                  const QList<QRect> &keepClear);
};
