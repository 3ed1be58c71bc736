#pragma once

#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

// The desktop's user notifications: ask to show them, schedule one some time from now, withdraw scheduled and
// shown ones by identifier. Requests report nothing back: one that cannot be shown simply never appears.
// GUI thread only.
class Notifications
{
public:
    enum AuthorizationOption { Sound = 2, Alert = 4 };

    struct Request
    {
        // Keys the one scheduled or shown entry; adding again with the same identifier replaces the scheduled one.
        QString Identifier;
        QString Title;
        // Plain text.
        QString Body;
        bool DefaultSound = true;
        // From now; once, never repeating.
        std::chrono::milliseconds After { 0 };
    };

    virtual ~Notifications() = default;

    // The answer is never reported.
    virtual void RequestAuthorization(int options) = 0;
    virtual void Add(const Request &request) = 0;
    virtual void RemovePending(const QStringList &identifiers) = 0;
    virtual void RemoveDelivered(const QStringList &identifiers) = 0;

    static Notifications &Shared();
    // Replaces the shared notifications (tests); nullptr restores the desktop's. The caller keeps ownership.
    static void SetForTesting(Notifications *notifications);
    // A new, separate connection to the desktop's notifications (tests that want a fresh one).
    static std::unique_ptr<Notifications> CreateDesktop();
};
