#include "platform/x11/X11Keystrokes.h"

#include "platform/x11/X11DisplayLoss.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace X11Keystrokes {

namespace {

struct DisplayCloser {
    void operator()(Display *display) const { X11DisplayLoss::CloseDisplay(display); }
};
struct ModifierMapFree {
    void operator()(XModifierKeymap *map) const { XFreeModifiermap(map); }
};

// Keys that are down now and act as a modifier other than Lock.
std::vector<KeyCode> HeldModifierKeys(Display *display)
{
    std::vector<KeyCode> held;
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const std::unique_ptr<XModifierKeymap, ModifierMapFree> map(XGetModifierMapping(display));
    if (!map)
        return held;
    for (int modifier = 0; modifier < 8; ++modifier) {
        if (modifier == LockMapIndex)
            continue;
        for (int i = 0; i < map->max_keypermod; ++i) {
            const KeyCode code = map->modifiermap[modifier * map->max_keypermod + i];
            if (code == 0 || !(keys[code / 8] & (1 << (code % 8))))
                continue;
            bool known = false;
            for (KeyCode other : held)
                known = known || other == code;
            if (!known)
                held.push_back(code);
        }
    }
    return held;
}

}

bool PostCtrlV()
{
    const std::unique_ptr<Display, DisplayCloser> display(X11DisplayLoss::OpenDisplay());
    if (!display)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor))
        return false;
    const KeyCode control = XKeysymToKeycode(display.get(), XK_Control_L);
    const KeyCode v = XKeysymToKeycode(display.get(), XK_v);
    if (control == 0 || v == 0)
        return false;

    // The user may still hold Alt (it keeps the panel open) or Shift; left down, they would turn the chord
    // into Ctrl+Alt+V. A key released here stays up: the server ignores the user's own release later.
    for (KeyCode code : HeldModifierKeys(display.get()))
        XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XTestFakeKeyEvent(display.get(), control, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), v, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), v, False, CurrentTime);
    XTestFakeKeyEvent(display.get(), control, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

}
