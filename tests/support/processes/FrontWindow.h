#pragma once

#include <QElapsedTimer>
#include <QRect>

#include <atomic>
#include <thread>
#include <vector>

struct _XDisplay;

// Another client's window holding the keyboard, as the front application would: mapped (framed first when a
// window manager runs), given the input focus, and writing down every key event it gets. On its own connection
// to the display in DISPLAY.
class FrontWindow
{
public:
    struct KeyEvent
    {
        int type;
        unsigned keycode;
        unsigned state;
        qint64 at;
    };

    explicit FrontWindow(const QRect &geometry = QRect(20, 20, 200, 100));
    ~FrontWindow();
    FrontWindow(const FrontWindow &) = delete;
    FrontWindow &operator=(const FrontWindow &) = delete;

    bool Ok() const { return m_display != nullptr; }
    // For a window made before the window manager started: waits until it has framed and mapped the window
    // again, then gives it the focus. False at the deadline.
    bool FocusOnceFramed(int deadlineMs = 10000);
    unsigned long Id() const { return m_window; }
    _XDisplay *Connection() const { return m_display; }
    // The window that has the X input focus now.
    unsigned long Focus() const;
    // The window manager's "_NET_ACTIVE_WINDOW", 0 when it names none.
    unsigned long ActiveWindow() const;
    // The root's children from bottom to top.
    std::vector<unsigned long> Stacking() const;

    // Presses and releases a key through XTest.
    void Key(unsigned long keysym);
    // Every key event so far, with milliseconds since this window was made.
    const std::vector<KeyEvent> &Events();
    int Count(int type, unsigned long keysym);
    qint64 Now() const { return m_clock.elapsed(); }

    // From now on, whenever this window loses the focus it takes it straight back, as a window manager that
    // refuses unmanaged windows does. Runs on a connection and a thread of its own until this window goes.
    void TakeFocusBackWhenLost();

private:
    _XDisplay *m_display = nullptr;
    unsigned long m_window = 0;
    QElapsedTimer m_clock;
    std::vector<KeyEvent> m_events;
    std::thread m_thief;
    int m_wake = -1;
};
