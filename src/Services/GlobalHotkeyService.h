#pragma once

#include <functional>

// At most one global hot key for the whole process. The key code and modifiers are a Carbon virtual key code and
// modifier mask, as stored in `Settings::TriggerHotkey`; the action runs on the main thread.
class GlobalHotkeyService
{
public:
    // Stores the action, drops any earlier hot key and registers this one. A combination that cannot be had
    // leaves no hot key and no message.
    static void Register(int keyCode, int modifiers, std::function<void()> action);
    static void Unregister();
    static bool IsRegistered();

    static void ResetForTesting();

private:
    static void HandleHotKey();
};
