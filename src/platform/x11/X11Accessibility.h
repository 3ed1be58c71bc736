#pragma once

#include "platform/Accessibility.h"

// Trusted means the mouse triggers can work: an X11 session (root grabs under XWayland see only X11 windows),
// with the XTest and XInput 2.2 extensions.
class X11Accessibility final : public Accessibility
{
public:
    static X11Accessibility &Instance();

    bool IsProcessTrusted() override;

    // The check itself, uncached.
    static bool CheckSession();

private:
    X11Accessibility() = default;
};
