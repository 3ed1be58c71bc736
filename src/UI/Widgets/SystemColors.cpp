/*
 * Holds the panel's label and background colours for the dark or light appearance and builds a
 * matching QPalette for menus and dialogs. Apply sets that palette on a menu and ignores a null
 * menu.
 */
#include "UI/Widgets/SystemColors.h"

#include <QMenu>

// Label colours are white on dark and black on light, at falling opacity for primary, secondary
// and tertiary text.
SystemColors::SystemColors(bool dark)
    : Dark(dark)
    , Label(dark ? RgbaColor { 1, 1, 1, 0.85f } : RgbaColor { 0, 0, 0, 0.85f })
    , SecondaryLabel(dark ? RgbaColor { 1, 1, 1, 0.55f } : RgbaColor { 0, 0, 0, 0.50f })
    , TertiaryLabel(dark ? RgbaColor { 1, 1, 1, 0.25f } : RgbaColor { 0, 0, 0, 0.26f })
    , WindowBackground(dark ? RgbaColor::FromBytes(0x32, 0x32, 0x32) : RgbaColor::FromBytes(0xEC, 0xEC, 0xEC))
{
}

QPalette SystemColors::Palette() const
{
    const QColor window = WindowBackground.ToQColor();
    // Menus draw opaque text; the label colour blended over the window background keeps its look.
    const QColor text = Dark ? QColor(0xE6, 0xE6, 0xE6) : QColor(0x26, 0x26, 0x26);
    const QColor disabled = Dark ? QColor(0x80, 0x80, 0x80) : QColor(0x9A, 0x9A, 0x9A);
    const QColor base = Dark ? QColor(0x28, 0x28, 0x28) : QColor(0xFF, 0xFF, 0xFF);
    const QColor highlight = Dark ? QColor(0x3A, 0x6F, 0xD8) : QColor(0x2F, 0x6C, 0xE0);
    // A palette built from the window colour fills every role; the Active and Inactive groups are
    // then set role by role.
    QPalette palette(window);
    for (const QPalette::ColorGroup group : { QPalette::Active, QPalette::Inactive }) {
        palette.setColor(group, QPalette::Window, window);
        palette.setColor(group, QPalette::WindowText, text);
        palette.setColor(group, QPalette::Base, base);
        palette.setColor(group, QPalette::AlternateBase, window);
        palette.setColor(group, QPalette::Text, text);
        palette.setColor(group, QPalette::Button, window);
        palette.setColor(group, QPalette::ButtonText, text);
        palette.setColor(group, QPalette::Highlight, highlight);
        palette.setColor(group, QPalette::HighlightedText, Qt::white);
        palette.setColor(group, QPalette::ToolTipBase, window);
        palette.setColor(group, QPalette::ToolTipText, text);
        // Placeholder text shares the disabled grey.
        palette.setColor(group, QPalette::PlaceholderText, disabled);
    }
    // The Disabled group gets grey text but keeps the same window, base and button colours as the
    // enabled groups.
    for (const QPalette::ColorRole role : { QPalette::WindowText, QPalette::Text, QPalette::ButtonText })
        palette.setColor(QPalette::Disabled, role, disabled);
    palette.setColor(QPalette::Disabled, QPalette::Window, window);
    palette.setColor(QPalette::Disabled, QPalette::Base, base);
    palette.setColor(QPalette::Disabled, QPalette::Button, window);
    return palette;
}

void SystemColors::Apply(QMenu *menu) const
{
    if (menu)
        menu->setPalette(Palette());
}
