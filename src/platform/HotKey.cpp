#include "platform/HotKey.h"

#include "platform/FacilitySlot.h"

namespace {

// Without a desktop's hot key no combination can be had.
class NoHotKey final : public HotKey
{
public:
    bool Register(int, int, std::function<void()>) override { return false; }
    void Unregister() override { }
};

FacilitySlot<HotKey, NoHotKey> g_slot;
}

HotKey &HotKey::Shared() { return g_slot.Get(); }

void HotKey::SetDesktop(HotKey &(*desktop)()) { g_slot.SetDesktop(desktop); }

void HotKey::SetForTesting(HotKey *hotKey) { g_slot.SetForTesting(hotKey); }
