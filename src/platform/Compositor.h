#pragma once

// Whether a compositing manager runs on the display, so that top-level windows can be truly translucent. Without
// one, transparent pixels of a window come out black. GUI thread only.
class Compositor
{
public:
    // Asked anew on every call; platforms other than X11 (offscreen tests) have none.
    static bool IsRunning();
};
