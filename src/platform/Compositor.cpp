/*
 * IsRunning asks the desktop check given to SetDesktop through a facility slot, with NoCompositor
 * answering false in its place.
 */
#include "platform/Compositor.h"

#include "platform/FacilitySlot.h"

namespace {

class NoCompositor final : public Compositor
{
public:
    bool HasCompositingManager() override { return false; }
};

FacilitySlot<Compositor, NoCompositor> g_slot;

}

bool Compositor::IsRunning() { return g_slot.Get().HasCompositingManager(); }

void Compositor::SetDesktop(Compositor &(*desktop)()) { g_slot.SetDesktop(desktop); }
