/*
 * Wraps one Xlib connection for XTest input. After each fake event an XSync makes the call return
 * only once the server has handled it. Delays go to XTest, so the waiting happens in the server.
 */
#include "XTestDriver.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

XTestDriver::XTestDriver(const QString &display)
{
    const QByteArray name = display.toLocal8Bit();
    // If the open fails, m_display stays null: IsOpen reports false and the destructor skips the
    // close.
    m_display = XOpenDisplay(name.constData());
}

XTestDriver::~XTestDriver()
{
    if (m_display)
        XCloseDisplay(m_display);
}

void XTestDriver::MoveTo(int x, int y, int delayMs)
{
    // A screen of -1 makes XTest use the screen the pointer is on.
    XTestFakeMotionEvent(m_display, -1, x, y, static_cast<unsigned long>(delayMs));
    XSync(m_display, False);
}

void XTestDriver::MoveBy(int dx, int dy, int delayMs)
{
    XTestFakeRelativeMotionEvent(m_display, dx, dy, static_cast<unsigned long>(delayMs));
    XSync(m_display, False);
}

void XTestDriver::Button(int button, bool down, int delayMs)
{
    XTestFakeButtonEvent(m_display, static_cast<unsigned>(button), down ? True : False,
                         static_cast<unsigned long>(delayMs));
    XSync(m_display, False);
}

void XTestDriver::Click(int button, int lengthMs)
{
    Button(button, true);
    // The release carries the length as its server-side delay, so Click(1, 30) holds button 1 for
    // 30 ms after the press.
    Button(button, false, lengthMs);
}

void XTestDriver::Key(const char *keysym, bool down, int delayMs)
{
    // The keysym name is turned into a keysym and then into a keycode for the server's current
    // keyboard map.
    const KeyCode code = XKeysymToKeycode(m_display, XStringToKeysym(keysym));
    XTestFakeKeyEvent(m_display, code, down ? True : False, static_cast<unsigned long>(delayMs));
    XSync(m_display, False);
}

void XTestDriver::Tap(const char *keysym)
{
    Key(keysym, true);
    Key(keysym, false);
}

unsigned long XTestDriver::FocusedWindow() const
{
    Window focus = None;
    int revert = 0;
    // The revert-to mode is fetched but not used.
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}
