#pragma once

// Types keys into whatever window has the keyboard focus on the X display named by $DISPLAY, through XTest.
namespace X11Keystrokes {

// Types Ctrl+V: every modifier key still held (Shift, Alt, Super ...) is released first, so the target sees
// Control alone; lock states (Caps Lock, Num Lock) are left as they are. The keycodes come from the current
// keyboard map. False when the display cannot be opened, has no XTest, or its map has no Control or "v".
bool PostCtrlV();
// Types Shift+Insert the same way: terminals paste the primary selection on it.
bool PostShiftInsert();

// True when the window that receives typed keys now (the focus window, or with the focus following the pointer
// the window under it) belongs to a terminal emulator, known by the WM_CLASS of it or its nearest ancestor that
// has one (TerminalEmulators).
bool FocusIsTerminal();

}
