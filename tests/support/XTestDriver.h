#pragma once

#include <QString>

#include <string>

struct _XDisplay;

// "The user": XTest input on its own connection to the server where the hand is (the outer Xvfb in nested
// runs). Each call returns once the server has carried it out; a delay makes the server wait that long before
// the action, so a click's length is the server's own timing, not a sleep in the test.
class XTestDriver
{
public:
    explicit XTestDriver(const QString &display);
    ~XTestDriver();
    XTestDriver(const XTestDriver &) = delete;
    XTestDriver &operator=(const XTestDriver &) = delete;

    bool IsOpen() const { return m_display != nullptr; }
    void MoveTo(int x, int y, int delayMs = 0);
    void MoveBy(int dx, int dy, int delayMs = 0);
    void Button(int button, bool down, int delayMs = 0);
    void Click(int button, int lengthMs);
    // A key by keysym name ("space", "Alt_L").
    void Key(const char *keysym, bool down, int delayMs = 0);
    // A key pressed and let go at once.
    void Tap(const char *keysym);
    // The window that has the keyboard focus (or None, PointerRoot).
    unsigned long FocusedWindow() const;
    _XDisplay *Connection() const { return m_display; }

private:
    _XDisplay *m_display = nullptr;
};
