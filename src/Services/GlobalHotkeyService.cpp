/*
 * Keeps the single process-wide hot key in file-scope state behind one mutex: the stored action
 * and a registered flag. The platform hot key posts each press to the main thread, and
 * HandleHotKey runs whatever action is current at that moment.
 */
#include "Services/GlobalHotkeyService.h"

#include "platform/HotKey.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <mutex>

namespace {

std::mutex g_mutex;
std::function<void()> g_action;
bool g_registered = false;

}

void GlobalHotkeyService::Register(int keyCode, int modifiers, std::function<void()> action)
{
    {
        std::lock_guard lock(g_mutex);
        // Stored before the old key is dropped, so a press that was already posted runs the new
        // action.
        g_action = std::move(action);
    }
    Unregister();
    const bool registered
        = HotKey::Shared().Register(keyCode, modifiers, [] { MainThread::Post(&GlobalHotkeyService::HandleHotKey); });
    if (!registered)
        qCWarning(lcTriggers) << "The keyboard shortcut could not be registered; it does nothing until changed";
    std::lock_guard lock(g_mutex);
    g_registered = registered;
}

void GlobalHotkeyService::Unregister()
{
    {
        std::lock_guard lock(g_mutex);
        if (!g_registered)
            return;
        g_registered = false;
    }
    HotKey::Shared().Unregister();
}

bool GlobalHotkeyService::IsRegistered()
{
    std::lock_guard lock(g_mutex);
    return g_registered;
}

void GlobalHotkeyService::HandleHotKey()
{
    std::function<void()> action;
    {
        std::lock_guard lock(g_mutex);
        // Copied under the lock and run outside it, so the action may itself call Register or
        // Unregister without deadlocking on the non-recursive mutex.
        action = g_action;
    }
    qCDebug(lcTriggers) << "Keyboard shortcut pressed: trigger fired";
    if (action)
        action();
}

void GlobalHotkeyService::ResetForTesting()
{
    std::lock_guard lock(g_mutex);
    g_action = nullptr;
    g_registered = false;
}
