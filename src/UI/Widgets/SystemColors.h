#pragma once

#include "Services/RgbaColor.h"

#include <QPalette>

class QMenu;

// The text and window colours of the panel, for its dark or light appearance. The panel paints only with these
// and the theme's colours, never with the widget palette, so the desktop's style cannot recolour it.
class SystemColors
{
public:
    explicit SystemColors(bool dark);

    bool Dark;
    RgbaColor Label;
    RgbaColor SecondaryLabel;
    RgbaColor TertiaryLabel;
    RgbaColor WindowBackground;

    // A palette for menus and dialogs popped up from the panel, so a dark theme gives a dark menu.
    QPalette Palette() const;
    void Apply(QMenu *menu) const;
};
