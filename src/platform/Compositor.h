#pragma once

// Whether a compositing manager runs on the display, so that top-level windows can be truly translucent. Without
// one, transparent pixels of a window come out black. GUI thread only.
class Compositor
{
public:
    virtual ~Compositor() = default;

    // Asked anew on every call.
    virtual bool HasCompositingManager() = 0;

    // The desktop's answer; false without one (the offscreen tests have none).
    static bool IsRunning();
    // The desktop's check, made on first use; given once at start-up.
    static void SetDesktop(Compositor &(*desktop)());
};
