#pragma once

#include "platform/Pasteboard.h"

#include <memory>

class QClipboard;

// The desktop's pasteboard on Qt's clipboard. On X11 (Qt's xcb platform) X11ClipboardReader reads CLIPBOARD off
// the GUI thread and counts its changes; elsewhere (the offscreen tests) the clipboard lives in this process and
// is read at once by the same rules. Writes go through QClipboard on the GUI thread.
std::unique_ptr<Pasteboard> CreateX11Pasteboard(QClipboard *clipboard);
