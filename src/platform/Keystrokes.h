#pragma once

// Keys typed into whatever window has the keyboard, as if the user typed them (the paste after a choice).
class Keystrokes
{
public:
    virtual ~Keystrokes() = default;

    // Types Ctrl+V: every modifier key still held is released first, so the target sees Control alone. False
    // when nothing could be typed.
    virtual bool PostCtrlV() = 0;
    // Types Shift+Insert the same way: terminals paste the mouse selection on it.
    virtual bool PostShiftInsert() = 0;
    // Whether the window that receives typed keys now belongs to a terminal emulator.
    virtual bool FocusIsTerminal() = 0;

    // The desktop's keystrokes, else ones that type nothing.
    static Keystrokes &Shared();
    // The desktop's keystrokes, made on first use; given once at start-up.
    static void SetDesktop(Keystrokes &(*desktop)());
};
