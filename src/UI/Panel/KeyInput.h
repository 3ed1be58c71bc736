#pragma once

#include <QString>
#include <Qt>

#include <cstdint>

class QKeyEvent;

// A key press as the panel reads it: a small set of key codes, modifier flags and the characters of the key
// without its modifiers. The one place where Qt key events are translated.
struct KeyInput
{
    static constexpr int Return = 36;
    static constexpr int Enter = 76;
    static constexpr int Space = 49;
    static constexpr int Escape = 53;
    static constexpr int Left = 123;
    static constexpr int Right = 124;
    static constexpr int Down = 125;
    static constexpr int Up = 126;
    static constexpr int Menu = 110;

    static constexpr std::uint32_t Shift = 0x20000;
    static constexpr std::uint32_t Control = 0x40000; // Super on this desktop
    static constexpr std::uint32_t Option = 0x80000; // Alt
    static constexpr std::uint32_t Command = 0x100000; // Ctrl
    static constexpr std::uint32_t DeviceIndependent = 0x1E0000;

    int Code = -1;
    std::uint32_t Flags = 0;
    QString Characters; // lower-cased, from the key and not the text

    static KeyInput Make(int key, Qt::KeyboardModifiers modifiers);
    static KeyInput translate(const QKeyEvent &event);

    enum class Route {
        Palette, // open the actions palette
        Escape, // the view backs out, else the panel fades
        View, // the content view's key handling
    };
    // Ctrl+Shift+A (exactly those modifiers) and Space without Ctrl, Alt or Super open the palette when there is
    // one; everything else goes to the view.
    Route RouteFor(bool paletteAvailable) const;
};
