#pragma once

#include <functional>

// The one global keyboard shortcut of the process. Key code and modifiers are a Carbon virtual key code and
// modifier mask, as stored; the implementation translates them.
class HotKey
{
public:
    virtual ~HotKey() = default;

    // Replaces any earlier hot key. `pressed` runs on the input thread, once per press of the combination.
    // False when the combination cannot be had (unknown key, no display, held by another program).
    virtual bool Register(int keyCode, int modifiers, std::function<void()> pressed) = 0;
    virtual void Unregister() = 0;

    // The hot key set for testing, else the desktop's, else one that can never be registered.
    static HotKey &Shared();
    // The desktop's hot key, made on first use; given once at start-up.
    static void SetDesktop(HotKey &(*desktop)());
    // Replaces the shared hot key (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(HotKey *hotKey);
};
