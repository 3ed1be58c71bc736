#pragma once

#include "platform/Notifications.h"

#include <QStringList>

#include <map>

// Records every call as one line ("RemovePending TavrenkTimer", "Add TavrenkTimer 300000 ms") and keeps the
// requests still scheduled. Installed as the shared notifications for its lifetime.
class FakeNotifications final : public Notifications
{
public:
    // Lines go to log when given (to interleave with other fakes), else to Calls.
    explicit FakeNotifications(QStringList *log = nullptr);
    ~FakeNotifications() override;
    FakeNotifications(const FakeNotifications &) = delete;
    FakeNotifications &operator=(const FakeNotifications &) = delete;

    void RequestAuthorization(int options) override;
    void Add(const Request &request) override;
    void RemovePending(const QStringList &identifiers) override;
    void RemoveDelivered(const QStringList &identifiers) override;

    QStringList Calls;
    // Scheduled and not withdrawn, by identifier.
    std::map<QString, Request> Pending;

private:
    QStringList &Log() { return m_log ? *m_log : Calls; }
    QStringList *m_log;
};
