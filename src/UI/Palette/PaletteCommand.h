#pragma once

#include <QString>

#include <functional>

// One entry of the Actions palette. The palette only hands the chosen one back; its caller runs it.
struct PaletteCommand
{
    QString Title; // shown and matched
    QString Shortcut; // shown at the right, never matched; empty for none
    std::function<void()> Run; // may be empty
    bool NeedsFocusReturn = false; // give the focus back to the window that was in front before running
};
