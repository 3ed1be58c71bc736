#pragma once

#include <QImage>

#include <functional>

class LineProcess;
struct _XDisplay;

// picom, the compositing manager the panel's tests run under beside openbox.
namespace Picom {

// Whether a compositing manager owns the screen's compositing selection.
bool Runs(_XDisplay *display);

// picom with its defaults, drawing with the xrender back-end; true once it owns the compositing selection and
// clicks pass through the overlay it draws on.
bool Start(LineProcess &compositor, _XDisplay *display);

// The screen once it has stayed the same for a while: a compositing manager paints on its own schedule, so two
// grabs between its frames agree before it has shown the latest state.
QImage SettledScreen();

// Runs `body` under the window manager alone, then with picom running too; stops after a fatal failure.
void OnBothDesktops(_XDisplay *display, const std::function<void(bool composited)> &body);

}
