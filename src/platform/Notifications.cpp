#include "platform/Notifications.h"

#include "platform/dbus/DBusNotifications.h"

#include <atomic>

namespace {
std::atomic<Notifications *> g_override { nullptr };
}

Notifications &Notifications::Shared()
{
    if (Notifications *fake = g_override.load())
        return *fake;
    // Never destroyed: its D-Bus replies may still be on their way when the program ends.
    static Notifications *const desktop = new DBusNotifications;
    return *desktop;
}

void Notifications::SetForTesting(Notifications *notifications) { g_override.store(notifications); }

std::unique_ptr<Notifications> Notifications::CreateDesktop() { return std::make_unique<DBusNotifications>(); }
