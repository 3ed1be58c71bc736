/*
 * Translates Qt key events into KeyInput and decides where each press goes. Make maps the named
 * keys to codes and Qt's modifiers to flags, and turns any other printable key into its lower-case
 * character. RouteFor then checks the palette shortcut before Escape and Space.
 */
#include "UI/Panel/KeyInput.h"

#include <QKeyEvent>

KeyInput KeyInput::Make(int key, Qt::KeyboardModifiers modifiers)
{
    KeyInput input;
    switch (key) {
    case Qt::Key_Return: input.Code = Return; break;
    case Qt::Key_Enter: input.Code = Enter; break;
    case Qt::Key_Space: input.Code = Space; break;
    case Qt::Key_Escape: input.Code = Escape; break;
    case Qt::Key_Left: input.Code = Left; break;
    case Qt::Key_Right: input.Code = Right; break;
    case Qt::Key_Down: input.Code = Down; break;
    case Qt::Key_Up: input.Code = Up; break;
    case Qt::Key_Menu: input.Code = Menu; break;
    default: break;
    }
    if (modifiers & Qt::ShiftModifier)
        input.Flags |= Shift;
    // Qt's Meta maps to Control and Qt's Control maps to Command, matching the header's naming.
    if (modifiers & Qt::MetaModifier)
        input.Flags |= Control;
    if (modifiers & Qt::AltModifier)
        input.Flags |= Option;
    if (modifiers & Qt::ControlModifier)
        input.Flags |= Command;
    // Qt reports letter keys by their upper-case code and printable keys by their Unicode value; the text would
    // be a control character under Ctrl and "!" for Shift+1.
    if (key >= Qt::Key_Space && key <= 0xFFFF && input.Code < 0)
        input.Characters = QString(QChar(char16_t(key))).toLower();
    return input;
}

KeyInput KeyInput::translate(const QKeyEvent &event) { return Make(event.key(), event.modifiers()); }

KeyInput::Route KeyInput::RouteFor(bool paletteAvailable) const
{
    // The mask keeps only the four modifier flags, so Ctrl+Shift+Alt+A does not match; plain
    // Ctrl+Shift+A gives Command|Shift with "a", which opens the palette.
    if (paletteAvailable && (Flags & DeviceIndependent) == (Command | Shift) && Characters == QStringLiteral("a"))
        return Route::Palette;
    if (Code == Escape)
        return Route::Escape;
    // Shift alone does not block Space: Shift+Space also opens the palette.
    if (Code == Space && paletteAvailable && !(Flags & (Control | Option | Command)))
        return Route::Palette;
    return Route::View;
}
