/*
 * Registers one global keyboard shortcut on X11 and calls its callback once per physical press.
 * Register and Unregister hand their work to the input thread through Run, so every field is
 * touched only on that thread. Grab turns the stored key and modifiers into a keycode and a set of
 * masks through Resolve, then sends one checked grab per lock variant. HandleXEvent, reached as a
 * listener of the input thread, fires on the first KeyPress, clears the held flag on KeyRelease
 * and grabs again when the keyboard or modifier mapping really changes.
 */
#include "platform/x11/X11HotKey.h"

#include "platform/Logging.h"

#include "platform/x11/X11KeyTranslation.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <xcb/xcb.h>

#include "platform/x11/X11CheckedRequests.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace {

// Builds the ModifierMap from the server's modifier mapping by collecting, for each of the eight
// rows and each keycode slot in it, the keysyms at levels 0 to 3 of group 0. Zero keycodes and
// NoSymbol are skipped. A failed query gives all-empty rows, so later lookups find no Alt, Super
// or Num Lock.
X11KeyTranslation::ModifierMap ReadModifierMap(Display *display)
{
    X11KeyTranslation::ModifierMap map;
    XModifierKeymap *modifiers = XGetModifierMapping(display);
    if (!modifiers)
        return map;
    for (int row = 0; row < 8; ++row) {
        for (int k = 0; k < modifiers->max_keypermod; ++k) {
            // The mapping is one flat array of 8 rows with max_keypermod slots each: with
            // max_keypermod 2, row 3 slot 1 is index 7.
            const KeyCode code = modifiers->modifiermap[row * modifiers->max_keypermod + k];
            if (!code)
                continue;
            for (int level = 0; level < 4; ++level) {
                const KeySym keysym = XkbKeycodeToKeysym(display, code, 0, level);
                if (keysym != NoSymbol)
                    map[static_cast<std::size_t>(row)].push_back(static_cast<uint32_t>(keysym));
            }
        }
    }
    XFreeModifiermap(modifiers);
    return map;
}

}

X11HotKey &X11HotKey::Instance()
{
    static X11HotKey instance;
    return instance;
}

bool X11HotKey::Register(int keyCode, int modifiers, std::function<void()> pressed)
{
    // The task holds this too, so the flag stays valid even when Run stops waiting before the task
    // ends; Run's own result is not consulted.
    auto result = std::make_shared<bool>(false);
    m_thread.Run([this, keyCode, modifiers, pressed = std::move(pressed), result]() mutable {
        // Dropping any earlier grab first makes a second Register replace the combination instead
        // of adding to it.
        Ungrab();
        m_registered = true;
        m_carbonKey = keyCode;
        m_carbonModifiers = modifiers;
        m_pressed = std::move(pressed);
        *result = Grab();
        // On failure the state is rolled back and the listener removed, so no later event can
        // reach a callback for a key that is not grabbed.
        if (!*result) {
            m_registered = false;
            m_pressed = nullptr;
            m_thread.RemoveListener(this);
        } else {
            m_thread.AddListener(this);
        }
    });
    return *result;
}

void X11HotKey::Unregister()
{
    m_thread.Run([this] {
        Ungrab();
        m_registered = false;
        m_pressed = nullptr;
        m_thread.RemoveListener(this);
    });
}

// Fails when there is no connection, the key code is not in the translation table, the keysym has
// no keycode in the current layout, or Option or Control need an Alt or Super modifier the map
// lacks; keycode may already be written by then. Equal lock variants are kept once: with mask 0x04
// and no Num Lock modifier, 0x04, 0x06, 0x04, 0x06 become 0x04, 0x06.
bool X11HotKey::Resolve(unsigned &keycode, std::vector<unsigned> &masks) const
{
    Display *display = m_thread.Connection();
    if (!display)
        return false;
    const uint32_t keysym = X11KeyTranslation::KeysymForCarbonKey(m_carbonKey);
    if (!keysym)
        return false;
    keycode = XKeysymToKeycode(display, keysym);
    if (!keycode)
        return false;
    const X11KeyTranslation::ModifierMap map = ReadModifierMap(display);
    const std::optional<unsigned> mask = X11KeyTranslation::ModifierMaskForCarbon(m_carbonModifiers, map);
    if (!mask)
        return false;
    masks.clear();
    for (unsigned variant : X11KeyTranslation::LockVariants(*mask, X11KeyTranslation::NumLockMask(map))) {
        if (std::find(masks.begin(), masks.end(), variant) == masks.end())
            masks.push_back(variant);
    }
    return true;
}

bool X11HotKey::Grab()
{
    unsigned keycode = 0;
    std::vector<unsigned> masks;
    if (!Resolve(keycode, masks)) {
        qCWarning(lcX11) << "The keyboard shortcut has no key on this keyboard layout; it is not grabbed";
        return false;
    }
    Display *display = m_thread.Connection();

    // Checked: a combination another program holds must mean "no hot key", not Xlib's process exit.
    xcb_connection_t *connection = XGetXCBConnection(display);
    const Window root = DefaultRootWindow(display);
    std::vector<xcb_void_cookie_t> cookies;
    for (unsigned variant : masks) {
        cookies.push_back(xcb_grab_key_checked(connection, 1, static_cast<xcb_window_t>(root),
                                               static_cast<uint16_t>(variant), static_cast<xcb_keycode_t>(keycode),
                                               XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC));
    }
    // Stored before the replies are collected so that Ungrab, on refusal, releases under this
    // keycode whatever masks Collect left in m_grabbedMasks.
    m_keycode = keycode;
    const bool refused = !X11CheckedRequests::Collect(connection, cookies, masks, m_grabbedMasks);
    if (refused) {
        qCWarning(lcX11) << "Another program holds the keyboard shortcut (X key code" << keycode
                         << "); it is not grabbed";
        Ungrab();
        return false;
    }
    Bool supported = False;
    // Only with detectable autorepeat does a held key send no KeyRelease between repeats, which
    // keeps m_down set until the real release.
    XkbSetDetectableAutoRepeat(display, True, &supported);
    m_down = false;
    return true;
}

// Releases every recorded mask for m_keycode; with no connection only the bookkeeping is reset. An
// empty m_grabbedMasks is what makes HandleXEvent ignore later presses.
void X11HotKey::Ungrab()
{
    Display *display = m_thread.Connection();
    if (display) {
        const Window root = DefaultRootWindow(display);
        for (unsigned mask : m_grabbedMasks)
            XUngrabKey(display, static_cast<int>(m_keycode), mask, root);
        XFlush(display);
    }
    m_grabbedMasks.clear();
    m_down = false;
}

void X11HotKey::HandleXEvent(XEvent &event)
{
    if (!m_registered)
        return;
    switch (event.type) {
    case KeyPress:
        // Presses count only while a grab is held, which an empty m_grabbedMasks rules out.
        if (event.xkey.keycode != m_keycode || m_grabbedMasks.empty())
            return;
        // Autorepeat sends more presses while the key is held; a held shortcut must not toggle anything twice.
        if (m_down)
            return;
        m_down = true;
        if (m_pressed)
            m_pressed();
        break;
    case KeyRelease:
        if (event.xkey.keycode == m_keycode)
            m_down = false;
        break;
    case MappingNotify:
        if (event.xmapping.request == MappingKeyboard || event.xmapping.request == MappingModifier) {
            // Updates Xlib's cached keycode-to-keysym table first, so Resolve below sees the new
            // layout.
            XRefreshKeyboardMapping(&event.xmapping);
            // The server also reports a mapping change whenever input switches to a keyboard with another
            // keymap (a typing user and XTest alternating); grabbing again then would open a gap for no change.
            unsigned keycode = 0;
            std::vector<unsigned> masks;
            const bool resolved = Resolve(keycode, masks);
            if (resolved && keycode == m_keycode && masks == m_grabbedMasks)
                break;
            Ungrab();
            // The result of Grab is not checked: a failure leaves m_grabbedMasks empty while
            // m_registered stays true, so the next mapping change compares unequal and tries
            // again.
            Grab();
        }
        break;
    default: break;
    }
}

// Called by the input thread while closing or after finding the connection dead; that caller
// clears its listener list itself, so nothing is removed here.
void X11HotKey::ConnectionClosing()
{
    Ungrab();
    m_registered = false;
    m_pressed = nullptr;
}
