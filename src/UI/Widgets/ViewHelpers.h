#pragma once

#include <QCoreApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QRect>
#include <QRectF>
#include <QWindow>

#include <algorithm>
#include <functional>

// Frames are fractional; widgets get whole logical pixels, rounded edge by edge so that neighbours never overlap
// and one-pixel lines never straddle two pixels.
inline QRect SnappedToPixels(const QRectF &frame)
{
    const int left = qRound(frame.left());
    const int top = qRound(frame.top());
    return QRect(left, top, std::max(0, qRound(frame.right()) - left), std::max(0, qRound(frame.bottom()) - top));
}

// Runs a callback field when it is set. It runs from a copy: a callback may replace its own field, or rebuild
// the object that holds it.
inline void InvokeIfSet(const std::function<void()> &callback)
{
    if (const std::function<void()> copy = callback)
        copy();
}

// Tells the window the pointer is at `global` (logical screen coordinates), as a move would, so hover and cursor
// follow the views that moved or appeared under a pointer at rest. No event is made when there is no window.
inline void ResendPointerPosition(QWindow *window, QPointF global)
{
    if (!window)
        return;
    QMouseEvent move(QEvent::MouseMove, window->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                     QGuiApplication::keyboardModifiers());
    QCoreApplication::sendEvent(window, &move);
}

// The same where the pointer is now (asking the display: a round trip).
inline void ResendPointerPosition(QWindow *window)
{
    if (window)
        ResendPointerPosition(window, QCursor::pos());
}
