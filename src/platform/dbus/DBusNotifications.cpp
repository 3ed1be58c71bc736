#include "platform/dbus/DBusNotifications.h"

#include "platform/Clock.h"
#include "platform/Logging.h"
#include "platform/MainThread.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
const QString Interface = QStringLiteral("org.freedesktop.Notifications");

const QString AppName = QStringLiteral("Tavrenk");
// The icon and the desktop entry the program installs under these names.
const QString IconName = QStringLiteral("tavrenk");
const QString DesktopEntry = QStringLiteral("tavrenk");
// The freedesktop sound theme's name for a finished countdown; servers without it play their default sound.
const QString DefaultSoundName = QStringLiteral("alarm-clock-elapsed");
constexpr uchar NormalUrgency = 1;
// The server's own choice of how long the bubble stays.
constexpr int ServerDefaultTimeout = -1;
// How long a due notification waits for the server's capabilities; one that does not say in time gets the body as
// plain text, so a server that never answers holds nothing back for long.
constexpr int CapabilitiesTimeoutMs = 3000;

QDBusMessage Call(const QString &method) { return QDBusMessage::createMethodCall(Service, Path, Interface, method); }

}

DBusNotifications::DBusNotifications() = default;

DBusNotifications::~DBusNotifications()
{
    if (m_subscribed) {
        QDBusConnection::sessionBus().disconnect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                                                 SLOT(OnNotificationClosed(uint, uint)));
    }
}

bool DBusNotifications::EnsureConnected()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (!m_subscribed) {
        // Naming the service makes the bus deliver the signal only from the name's current owner.
        m_subscribed = bus.connect(Service, Path, Interface, QStringLiteral("NotificationClosed"), this,
                                   SLOT(OnNotificationClosed(uint, uint)));
    }
    return true;
}

void DBusNotifications::RequestAuthorization(int)
{
    Q_ASSERT(MainThread::IsCurrent());
    // The interface has no permission to ask for. Asking for the capabilities wakes a server that the bus starts on
    // demand, so the first notification is not late, and tells how it reads bodies.
    if (EnsureConnected())
        AskCapabilities();
}

void DBusNotifications::AskCapabilities()
{
    ++m_capabilityCalls;
    auto *watcher = new QDBusPendingCallWatcher(
        QDBusConnection::sessionBus().asyncCall(Call(QStringLiteral("GetCapabilities")), CapabilitiesTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<QStringList> reply = *call;
        call->deleteLater();
        --m_capabilityCalls;
        OnCapabilities(reply.isValid() ? std::optional<bool>(reply.value().contains(QStringLiteral("body-markup")))
                                       : std::nullopt);
    });
}

void DBusNotifications::OnCapabilities(std::optional<bool> bodyMarkup)
{
    if (bodyMarkup)
        m_bodyMarkup = bodyMarkup;
    // A failed answer waits for another still on its way.
    if (!m_bodyMarkup && m_capabilityCalls > 0)
        return;
    std::vector<Request> unsent;
    unsent.swap(m_unsent);
    for (const Request &request : unsent)
        Send(request);
}

void DBusNotifications::Add(const Request &request)
{
    Q_ASSERT(MainThread::IsCurrent());
    Pending &pending = m_pending[request.Identifier];
    if (!pending.timer) {
        const QString identifier = request.Identifier;
        pending.timer = std::make_unique<DeadlineTimer>([this, identifier] { Deliver(identifier); });
    }
    pending.request = request;
    pending.timer->Start(BootClock::SaturatingAdd(Clock::Shared().BootNow(), request.After));
}

void DBusNotifications::RemovePending(const QStringList &identifiers)
{
    Q_ASSERT(MainThread::IsCurrent());
    for (const QString &identifier : identifiers) {
        const auto it = m_pending.find(identifier);
        if (it != m_pending.end() && it->second.timer)
            it->second.timer->Stop();
    }
}

void DBusNotifications::RemoveDelivered(const QStringList &identifiers)
{
    Q_ASSERT(MainThread::IsCurrent());
    std::erase_if(m_unsent,
                  [&identifiers](const Request &request) { return identifiers.contains(request.Identifier); });
    for (auto it = m_deliveries.begin(); it != m_deliveries.end();) {
        Delivery &delivery = it->second;
        if (!identifiers.contains(delivery.identifier)) {
            ++it;
        } else if (delivery.id) {
            Close(*delivery.id);
            it = m_deliveries.erase(it);
        } else {
            delivery.closeWhenKnown = true;
            ++it;
        }
    }
}

void DBusNotifications::Deliver(const QString &identifier)
{
    const auto pending = m_pending.find(identifier);
    if (pending == m_pending.end())
        return;
    if (!EnsureConnected()) {
        qCWarning(lcApp) << "No D-Bus session bus; the notification is not shown";
        return;
    }
    // The capabilities are asked once; later notifications go out at once.
    if (m_bodyMarkup) {
        Send(pending->second.request);
        return;
    }
    m_unsent.push_back(pending->second.request);
    if (m_capabilityCalls == 0)
        AskCapabilities();
}

void DBusNotifications::Send(const Request &request)
{
    QVariantMap hints;
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(NormalUrgency));
    hints.insert(QStringLiteral("desktop-entry"), DesktopEntry);
    if (request.DefaultSound)
        hints.insert(QStringLiteral("sound-name"), DefaultSoundName);
    QDBusMessage message = Call(QStringLiteral("Notify"));
    // Ours is plain text, which may name a folder holding "&" or "<"; a server that reads markup gets it escaped.
    const QString body = m_bodyMarkup.value_or(false) ? request.Body.toHtmlEscaped() : request.Body;
    message << AppName << uint(0) << IconName << request.Title << body << QStringList() << hints
            << ServerDefaultTimeout;

    const uint64_t serial = m_nextSerial++;
    m_deliveries[serial] = Delivery { request.Identifier, std::nullopt, false };
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(message), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, serial](QDBusPendingCallWatcher *call) {
        const QDBusPendingReply<uint> reply = *call;
        call->deleteLater();
        if (!reply.isValid())
            qCWarning(lcApp) << "The notification server refused the notification:" << reply.error().name()
                             << reply.error().message();
        OnNotifyAnswered(serial, reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
    });
}

void DBusNotifications::OnNotifyAnswered(uint64_t serial, std::optional<uint> id)
{
    const auto it = m_deliveries.find(serial);
    if (it == m_deliveries.end())
        return;
    if (!id) {
        m_deliveries.erase(it);
    } else if (it->second.closeWhenKnown) {
        Close(*id);
        m_deliveries.erase(it);
    } else {
        it->second.id = id;
    }
}

void DBusNotifications::OnNotificationClosed(uint id, uint)
{
    std::erase_if(m_deliveries, [id](const auto &entry) { return entry.second.id == id; });
}

void DBusNotifications::Close(uint id)
{
    QDBusMessage message = Call(QStringLiteral("CloseNotification"));
    message << id;
    QDBusConnection::sessionBus().asyncCall(message);
}
