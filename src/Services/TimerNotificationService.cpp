/*
 * Schedules and withdraws the single notification that reports a finished countdown, through the
 * shared Notifications object. One fixed identifier is used, so a new schedule or a Cancel
 * replaces whatever was there. Permission is asked for at most once per run, tracked by a
 * file-level flag.
 */
#include "Services/TimerNotificationService.h"

#include "platform/MainThread.h"
#include "platform/Notifications.h"

namespace {
bool g_permissionRequested = false;
}

const QString TimerNotificationService::Identifier = QStringLiteral("TavrenkTimer");

void TimerNotificationService::RequestPermission()
{
    Q_ASSERT(MainThread::IsCurrent());
    if (g_permissionRequested)
        return;
    g_permissionRequested = true;
    Notifications::Shared().RequestAuthorization(Notifications::Alert | Notifications::Sound);
}

void TimerNotificationService::ScheduleCompletion(std::chrono::milliseconds duration)
{
    Q_ASSERT(MainThread::IsCurrent());
    // Cancel comes first, so a zero or negative duration still clears an older pending notice.
    Cancel();
    if (duration <= std::chrono::milliseconds::zero())
        return;
    Notifications::Request request;
    request.Identifier = Identifier;
    request.Title = QStringLiteral("Timer finished");
    request.Body = QStringLiteral("Your Tavrenk countdown is done.");
    request.DefaultSound = true;
    request.After = duration;
    Notifications::Shared().Add(request);
}

void TimerNotificationService::Cancel()
{
    Q_ASSERT(MainThread::IsCurrent());
    Notifications &notifications = Notifications::Shared();
    // Both lists are cleared: notices still pending and notices already delivered.
    notifications.RemovePending({ Identifier });
    notifications.RemoveDelivered({ Identifier });
}

bool TimerNotificationService::PermissionRequested() { return g_permissionRequested; }

void TimerNotificationService::ResetForTesting() { g_permissionRequested = false; }
