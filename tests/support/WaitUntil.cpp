/*
 * Re-checks the predicate, handling Qt events between checks, until it holds or the deadline
 * passes.
 */
#include "WaitUntil.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

bool WaitUntil(const std::function<bool()> &predicate, std::chrono::milliseconds deadline)
{
    QDeadlineTimer timer(deadline);
    for (;;) {
        if (predicate())
            return true;
        // One last check after the deadline, so a condition that became true during the final
        // sleep still counts.
        if (timer.hasExpired())
            return predicate();
        // Handles events for at most 10 ms, then sleeps 2 ms before checking again.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(2);
    }
}
