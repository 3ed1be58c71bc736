#pragma once

// Types keys into whatever window has the keyboard focus on the X display named by $DISPLAY, through XTest.
namespace X11Keystrokes {

// Types Ctrl+V: every modifier key still held (Shift, Alt, Super ...) is released first, so the target sees
// Control alone; lock states (Caps Lock, Num Lock) are left as they are. The keycodes come from the current
// keyboard map. False when the display cannot be opened, has no XTest, or its map has no Control or "v".
bool PostCtrlV();

}
