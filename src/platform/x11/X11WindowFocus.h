#pragma once

#include <cstdint>
#include <vector>

// Which foreign window has the keyboard, and handing it the focus, over a short connection of its own.
namespace X11WindowFocus {

// The window in front: _NET_ACTIVE_WINDOW under an EWMH window manager, else the top-level holding the input
// focus. 0 when there is none, or it is one of `own` or carries `ownPid` as its _NET_WM_PID.
std::uint32_t FrontmostForeignWindow(const std::vector<std::uint32_t> &own, std::uint32_t ownPid);

// Asks for `window` to become active: a _NET_ACTIVE_WINDOW request with source indication 2 and the current
// server time under an EWMH window manager, else the input focus directly. A vanished window costs nothing.
void Activate(std::uint32_t window);

}
