#include "platform/HotKey.h"

#include "platform/x11/X11HotKey.h"

#include <atomic>

namespace {
std::atomic<HotKey *> g_override { nullptr };
}

HotKey &HotKey::Shared()
{
    if (HotKey *fake = g_override.load())
        return *fake;
    return X11HotKey::Instance();
}

void HotKey::SetForTesting(HotKey *hotKey) { g_override.store(hotKey); }
