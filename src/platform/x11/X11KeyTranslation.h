#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

// The hot key's translation from the stored Carbon values to X11, free of Xlib so it can be checked on its own.
// Mask bits are X's: Shift 0x01, Lock 0x02, Control 0x04, Mod1..Mod5 0x08..0x80.
namespace X11KeyTranslation {

// The keysym of a Carbon virtual key code on the ANSI layout (letters, digits, F1-F12, Space, Return, Tab,
// Escape, Delete, the arrows, keypad Enter); 0 for any other code.
uint32_t KeysymForCarbonKey(int keyCode);

// The keysyms bound to each of the eight modifiers (Shift, Lock, Control, Mod1..Mod5), as the server's modifier
// map says.
using ModifierMap = std::array<std::vector<uint32_t>, 8>;

// Command is Control, Option is Alt, Control is Super and Shift is Shift; the right-hand bits count as their
// left-hand ones and alpha lock is ignored. Alt and Super are the modifiers holding Alt_L/Alt_R and
// Super_L/Super_R; none when the map has no such modifier.
std::optional<unsigned> ModifierMaskForCarbon(int carbonModifiers, const ModifierMap &map);

// The modifier holding Num_Lock, 0 when none does.
unsigned NumLockMask(const ModifierMap &map);

// The masks to grab so that Caps Lock and Num Lock do not matter.
std::array<unsigned, 4> LockVariants(unsigned mask, unsigned numLockMask);

}
