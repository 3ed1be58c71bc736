/*
 * Replaces the notifications service for its lifetime, writing one line per call to the given log
 * or to its own Calls, and mirroring the requests still scheduled in Pending.
 */
#include "FakeNotifications.h"

FakeNotifications::FakeNotifications(QStringList *log)
    : m_log(log)
{
    Notifications::SetForTesting(this);
}

FakeNotifications::~FakeNotifications() { Notifications::SetForTesting(nullptr); }

void FakeNotifications::RequestAuthorization(int options)
{
    Log() << QStringLiteral("RequestAuthorization %1").arg(options);
}

void FakeNotifications::Add(const Request &request)
{
    Log() << QStringLiteral("Add %1 %2 ms").arg(request.Identifier).arg(request.After.count());
    // A second Add with the same identifier overwrites the earlier entry.
    Pending[request.Identifier] = request;
}

void FakeNotifications::RemovePending(const QStringList &identifiers)
{
    Log() << QStringLiteral("RemovePending ") + identifiers.join(QLatin1Char(','));
    // Identifiers not in Pending are ignored by erase.
    for (const QString &identifier : identifiers)
        Pending.erase(identifier);
}

void FakeNotifications::RemoveDelivered(const QStringList &identifiers)
{
    // Only logged; Pending is left as it is.
    Log() << QStringLiteral("RemoveDelivered ") + identifiers.join(QLatin1Char(','));
}
