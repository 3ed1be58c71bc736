/*
 * Translates the stored Carbon key code and modifier flags into an X keysym and modifier mask.
 * KeysymForCarbonKey searches a fixed table linearly. ModifierMaskForCarbon puts flag bits onto
 * Control and Shift directly, and onto whichever rows of a given ModifierMap hold the Alt or Super
 * keysyms. NumLockMask and LockVariants then widen one mask into the four combinations the hot key
 * grabs.
 */
#include "platform/x11/X11KeyTranslation.h"

#include <X11/X.h>
#include <X11/keysym.h>

#include <algorithm>

namespace X11KeyTranslation {

namespace {

// Only these seven bits are tested; every other bit of the stored modifiers is ignored.
constexpr int CarbonCommand = 0x100;
constexpr int CarbonShift = 0x200;
constexpr int CarbonOption = 0x800;
constexpr int CarbonControl = 0x1000;
constexpr int CarbonRightShift = 0x2000;
constexpr int CarbonRightOption = 0x4000;
constexpr int CarbonRightControl = 0x8000;

struct KeyEntry
{
    int KeyCode;
    uint32_t Keysym;
};

// The ANSI layout's virtual key codes.
constexpr KeyEntry Keys[] = {
    { 0, XK_a },      { 1, XK_s },       { 2, XK_d },      { 3, XK_f },          { 4, XK_h },       { 5, XK_g },
    { 6, XK_z },      { 7, XK_x },       { 8, XK_c },      { 9, XK_v },          { 11, XK_b },      { 12, XK_q },
    { 13, XK_w },     { 14, XK_e },      { 15, XK_r },     { 16, XK_y },         { 17, XK_t },      { 18, XK_1 },
    { 19, XK_2 },     { 20, XK_3 },      { 21, XK_4 },     { 22, XK_6 },         { 23, XK_5 },      { 25, XK_9 },
    { 26, XK_7 },     { 28, XK_8 },      { 29, XK_0 },     { 31, XK_o },         { 32, XK_u },      { 34, XK_i },
    { 35, XK_p },     { 36, XK_Return }, { 37, XK_l },     { 38, XK_j },         { 40, XK_k },      { 45, XK_n },
    { 46, XK_m },     { 48, XK_Tab },    { 49, XK_space }, { 51, XK_BackSpace }, { 53, XK_Escape }, { 76, XK_KP_Enter },
    { 96, XK_F5 },    { 97, XK_F6 },     { 98, XK_F7 },    { 99, XK_F3 },        { 100, XK_F8 },    { 101, XK_F9 },
    { 103, XK_F11 },  { 109, XK_F10 },   { 111, XK_F12 },  { 118, XK_F4 },       { 120, XK_F2 },    { 122, XK_F1 },
    { 123, XK_Left }, { 124, XK_Right }, { 125, XK_Down }, { 126, XK_Up },
};

// Returns the bit of the lowest-numbered row that holds any of the keysyms, 0 when none does;
// Alt_L in row 3 (Mod1) gives 1 << 3 = 0x08, and a later row that also holds it is not counted.
unsigned MaskHolding(const ModifierMap &map, std::initializer_list<uint32_t> keysyms)
{
    for (std::size_t row = 0; row < map.size(); ++row) {
        for (uint32_t keysym : keysyms) {
            if (std::find(map[row].begin(), map[row].end(), keysym) != map[row].end())
                return 1u << row;
        }
    }
    return 0;
}

}

// The table is unordered and searched in full; a code absent from it, such as 10, gives 0.
uint32_t KeysymForCarbonKey(int keyCode)
{
    for (const KeyEntry &entry : Keys) {
        if (entry.KeyCode == keyCode)
            return entry.Keysym;
    }
    return 0;
}

// Command and Shift need no map lookup because Control and Shift are fixed rows. A missing Alt or
// Super makes the whole combination nullopt instead of grabbing it without that modifier. No flags
// give mask 0, a grab with no modifiers. Command plus Option with Alt in Mod1 gives 0x04 | 0x08 =
// 0x0C.
std::optional<unsigned> ModifierMaskForCarbon(int carbonModifiers, const ModifierMap &map)
{
    unsigned mask = 0;
    if (carbonModifiers & CarbonCommand)
        mask |= ControlMask;
    if (carbonModifiers & (CarbonShift | CarbonRightShift))
        mask |= ShiftMask;
    if (carbonModifiers & (CarbonOption | CarbonRightOption)) {
        const unsigned alt = MaskHolding(map, { XK_Alt_L, XK_Alt_R });
        if (!alt)
            return std::nullopt;
        mask |= alt;
    }
    if (carbonModifiers & (CarbonControl | CarbonRightControl)) {
        const unsigned super = MaskHolding(map, { XK_Super_L, XK_Super_R });
        if (!super)
            return std::nullopt;
        mask |= super;
    }
    return mask;
}

unsigned NumLockMask(const ModifierMap &map) { return MaskHolding(map, { XK_Num_Lock }); }

std::array<unsigned, 4> LockVariants(unsigned mask, unsigned numLockMask)
{
    // Mask 0x0C with Num Lock 0x10 gives 0x0C, 0x0E, 0x1C, 0x1E. With numLockMask 0 the last two
    // repeat the first two, and callers drop the repeats.
    return { mask, mask | LockMask, mask | numLockMask, mask | LockMask | numLockMask };
}

}
