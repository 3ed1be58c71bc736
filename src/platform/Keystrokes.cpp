/*
 * Keystrokes::Shared and SetDesktop both pass through one slot, whose fallback, NoKeystrokes,
 * reports every key as not typed and no terminal focused.
 */
#include "platform/Keystrokes.h"

#include "platform/FacilitySlot.h"

namespace {

class NoKeystrokes final : public Keystrokes
{
public:
    bool PostCtrlV() override { return false; }
    bool PostShiftInsert() override { return false; }
    bool FocusIsTerminal() override { return false; }
};

FacilitySlot<Keystrokes, NoKeystrokes> g_slot;
}

Keystrokes &Keystrokes::Shared() { return g_slot.Get(); }

void Keystrokes::SetDesktop(Keystrokes &(*desktop)()) { g_slot.SetDesktop(desktop); }
