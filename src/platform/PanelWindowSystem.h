#pragma once

#include <QList>
#include <QPoint>
#include <QtGlobal>

#include <functional>
#include <memory>

// What the popup panel needs from the window system to take the keyboard without becoming the front
// application, and to hand it back: on X11 the panel is an override-redirect window that the window manager
// never focuses, so it sets the input focus itself and restores the previous one on hiding. GUI thread only.
class PanelWindowSystem
{
public:
    virtual ~PanelWindowSystem() = default;

    // Remembers the window that has the keyboard, unless it is one of this program's.
    virtual void RememberFocus() = 0;
    // Gives the keyboard to the panel at once.
    virtual void TakeFocus(quintptr panel) = 0;
    // Returns the keyboard to the remembered window when the panel (or nobody) still has it; never when the
    // user has already moved it elsewhere. A window that has vanished meanwhile is skipped quietly.
    virtual void GiveFocusBack(quintptr panel) = 0;
    // The window remembered by the last RememberFocus, or 0 when none was.
    virtual quint64 RememberedFocus() const = 0;

    // Whether the keyboard is now with a window that is neither the panel nor one of this program's: something
    // (a window manager that refuses unmanaged windows) took it straight back after TakeFocus.
    virtual bool FocusIsElsewhere(quintptr panel) const = 0;
    // Grabs the keyboard on the panel, so its keys reach it while the focus stays elsewhere. False when the
    // server refused the grab (another client holds one).
    virtual bool GrabKeyboard(quintptr panel) = 0;
    // Ends the grab; nothing when none is held.
    virtual void ReleaseKeyboard() = 0;

    // Puts the panel beneath the lowest of these windows (each counted by its window manager's frame, when it
    // has one), so that none of them has any part of the panel over it; nothing when the panel is already
    // beneath them all. The window manager stacks the windows it frames, but never above a window that bypasses
    // it, such as the panel.
    virtual void StackBeneath(quintptr panel, const QList<quintptr> &windows) = 0;

    // While watching, every button press anywhere on the screen is reported on the GUI thread with the pointer's
    // position in logical coordinates: a click on the bare desktop changes no focus, so the panel would not
    // otherwise learn that the user clicked elsewhere. Watching again replaces the previous watch.
    virtual void WatchPresses(std::function<void(QPoint position)> pressed) = 0;
    virtual void StopWatchingPresses() = 0;
    // Makes now what watching needs, so that the first watch (at the panel's first show) does not wait for it;
    // watches nothing.
    virtual void PrepareToWatchPresses() { }

    // The desktop's, where it has one for this session; elsewhere (offscreen tests) one that does nothing.
    static std::unique_ptr<PanelWindowSystem> Create();
    // How the desktop makes one, given once at start-up; it may make none.
    static void SetDesktop(std::unique_ptr<PanelWindowSystem> (*create)());
};
