#pragma once

class LineProcess;
struct _XDisplay;

// trayer, a real system tray of the older kind that embeds its icons (XEmbed), across the top right of the screen.
namespace Trayer {

// Started on the test's display; true once it owns the screen's tray selection.
bool Start(LineProcess &tray, _XDisplay *display);

}
