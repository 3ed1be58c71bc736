#pragma once

#include "platform/DeadlineTimer.h"
#include "platform/Notifications.h"

#include <QObject>

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

// Notifications over org.freedesktop.Notifications on the session bus. The desktop has no scheduled
// notifications, so this keeps each deadline itself and sends the notification when it comes; one that is still
// waiting when the program ends is never shown. Every call is asynchronous: a server that never answers must not
// stall the GUI thread. No bus, no server or a refusal shows nothing and reports nothing.
class DBusNotifications final : public QObject, public Notifications
{
    Q_OBJECT

public:
    DBusNotifications();
    ~DBusNotifications() override;

    void RequestAuthorization(int options) override;
    void Add(const Request &request) override;
    void RemovePending(const QStringList &identifiers) override;
    void RemoveDelivered(const QStringList &identifiers) override;

private Q_SLOTS:
    void OnNotificationClosed(uint id, uint reason);

private:
    struct Pending
    {
        Request request;
        // Kept for the life of this object once made: it may be the one calling back.
        std::unique_ptr<DeadlineTimer> timer;
    };
    // A notification sent to the server, before and after its id is known.
    struct Delivery
    {
        QString identifier;
        std::optional<uint> id;
        // Removed before the server answered: close it as soon as the id arrives.
        bool closeWhenKnown = false;
    };

    bool EnsureConnected();
    void AskCapabilities();
    void OnCapabilities(std::optional<bool> bodyMarkup);
    void Deliver(const QString &identifier);
    void Send(const Request &request);
    void OnNotifyAnswered(uint64_t serial, std::optional<uint> id);
    void Close(uint id);

    std::map<QString, Pending> m_pending;
    std::map<uint64_t, Delivery> m_deliveries;
    uint64_t m_nextSerial = 1;
    bool m_subscribed = false;
    // Whether the server reads bodies as markup, once it has said.
    std::optional<bool> m_bodyMarkup;
    int m_capabilityCalls = 0;
    // Due before the server said how it reads bodies.
    std::vector<Request> m_unsent;
};
