#pragma once

#include <QString>

#include <chrono>

// The notification that announces the end of a countdown that has no sound. GUI thread only.
class TimerNotificationService
{
public:
    static const QString Identifier; // "TavrenkTimer"

    // Asks once per run; the answer is never looked at.
    static void RequestPermission();
    // Withdraws the earlier one, then schedules a new one that far from now; nothing for zero or less.
    static void ScheduleCompletion(std::chrono::milliseconds duration);
    // Withdraws the scheduled and the shown one.
    static void Cancel();

    static bool PermissionRequested();
    static void ResetForTesting();
};
