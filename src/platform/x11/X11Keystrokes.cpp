#include "platform/x11/X11Keystrokes.h"

#include "platform/Logging.h"

#include "platform/TerminalEmulators.h"
#include "platform/x11/X11DisplayLoss.h"

#include <QString>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>
#include <vector>

namespace X11Keystrokes {

namespace {

struct DisplayCloser
{
    void operator()(Display *display) const { X11DisplayLoss::CloseDisplay(display); }
};
struct ModifierMapFree
{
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

// Types `key` with `modifier` held, after releasing every modifier the user still holds.
bool PostChord(KeySym modifierSym, KeySym keySym)
{
    const std::unique_ptr<Display, DisplayCloser> display(X11DisplayLoss::OpenDisplay());
    if (!display)
        return false;
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display.get(), &eventBase, &errorBase, &major, &minor)) {
        qCWarning(lcX11) << "The X display offers no XTest; the paste keystroke is not sent";
        return false;
    }
    const KeyCode modifier = XKeysymToKeycode(display.get(), modifierSym);
    const KeyCode key = XKeysymToKeycode(display.get(), keySym);
    if (modifier == 0 || key == 0)
        return false;

    // The user may still hold Alt (it keeps the panel open) or Shift; left down, they would turn the chord
    // into Ctrl+Alt+V. A key released here stays up: the server ignores the user's own release later.
    for (KeyCode code : HeldModifierKeys(display.get()))
        XTestFakeKeyEvent(display.get(), code, False, CurrentTime);
    XTestFakeKeyEvent(display.get(), modifier, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), key, True, CurrentTime);
    XTestFakeKeyEvent(display.get(), key, False, CurrentTime);
    XTestFakeKeyEvent(display.get(), modifier, False, CurrentTime);
    XSync(display.get(), False);
    return true;
}

// The class of the window or of its nearest ancestor that has one; false when none has.
bool ClassOfWindowOrAncestor(Display *display, Window window, QString &instanceName, QString &className)
{
    const Window root = DefaultRootWindow(display);
    while (window != None && window != root) {
        XClassHint hint {};
        if (XGetClassHint(display, window, &hint)) {
            instanceName = QString::fromLocal8Bit(hint.res_name);
            className = QString::fromLocal8Bit(hint.res_class);
            XFree(hint.res_name);
            XFree(hint.res_class);
            return true;
        }
        Window parent = None, rootReturn = None, *children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(display, window, &rootReturn, &parent, &children, &count))
            return false;
        if (children)
            XFree(children);
        window = parent;
    }
    return false;
}

// The deepest window under the pointer: where keys go while the focus follows the pointer.
Window WindowUnderPointer(Display *display)
{
    Window window = DefaultRootWindow(display);
    for (;;) {
        Window root = None, child = None;
        int rootX = 0, rootY = 0, x = 0, y = 0;
        unsigned int mask = 0;
        if (!XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask) || child == None)
            return window;
        window = child;
    }
}

}

bool PostCtrlV() { return PostChord(XK_Control_L, XK_v); }

bool PostShiftInsert() { return PostChord(XK_Shift_L, XK_Insert); }

bool FocusIsTerminal()
{
    const std::unique_ptr<Display, DisplayCloser> display(X11DisplayLoss::OpenDisplay());
    if (!display)
        return false;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display.get(), &focus, &revert);
    if (focus == None)
        return false;
    if (focus == PointerRoot)
        focus = WindowUnderPointer(display.get());
    QString instanceName, className;
    return ClassOfWindowOrAncestor(display.get(), focus, instanceName, className)
        && TerminalEmulators::IsTerminalWindowClass(instanceName, className);
}

}
