#pragma once

#include "platform/HotKey.h"
#include "platform/x11/X11InputThread.h"

#include <vector>

// The hot key on X11: the key grabbed on the root window once for each Caps Lock / Num Lock combination, on the
// input thread's connection. Detectable autorepeat makes one held press one KeyPress run, so it fires once.
class X11HotKey final : public HotKey, private X11InputThread::Listener
{
public:
    static X11HotKey &Instance();

    bool Register(int keyCode, int modifiers, std::function<void()> pressed) override;
    void Unregister() override;

private:
    X11HotKey() = default;

    void HandleXEvent(_XEvent &event) override;
    void ConnectionClosing() override;

    // The keycode and the modifier masks (every lock variant) the stored combination needs now.
    bool Resolve(unsigned &keycode, std::vector<unsigned> &masks) const;
    bool Grab();
    void Ungrab();

    X11InputThread &m_thread = X11InputThread::Instance();
    // Owned by the input thread.
    bool m_registered = false;
    int m_carbonKey = -1;
    int m_carbonModifiers = 0;
    std::function<void()> m_pressed;
    unsigned m_keycode = 0;
    std::vector<unsigned> m_grabbedMasks;
    bool m_down = false;
};
