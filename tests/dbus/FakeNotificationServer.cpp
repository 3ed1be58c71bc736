/*
 * Implements the fake server's connection setup and its D-Bus slots. Each instance opens its own
 * named connection to the session bus, exports its slots and then claims the well-known name.
 * Calls are recorded in public lists that the tests poll. How Notify is answered depends on the
 * chosen Answer: ids counting up at once, replies held until AnswerHeld, or no reply ever.
 */
#include "FakeNotificationServer.h"

#include <QDBusConnectionInterface>

#include <utility>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");
// Counts the instances made so far, giving each connection a new name even after earlier ones are
// destroyed.
int g_instances = 0;

}

FakeNotificationServer::FakeNotificationServer(Answer answer, QStringList capabilities)
    : m_answer(answer)
    , m_capabilities(std::move(capabilities))
    , m_connectionName(QStringLiteral("fake-notification-server-%1").arg(++g_instances))
    , m_bus(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"), m_connectionName))
{
}

FakeNotificationServer::~FakeNotificationServer()
{
    // Unregistering is done only on a live connection. Disconnecting runs either way and releases
    // the named connection.
    if (m_bus.isConnected()) {
        m_bus.unregisterObject(Path);
        m_bus.unregisterService(Service);
    }
    QDBusConnection::disconnectFromBus(m_connectionName);
}

bool FakeNotificationServer::Register()
{
    // The object is exported before the name is claimed, so no call can arrive by name before its
    // slots exist. Short-circuiting stops at the first failure.
    return m_bus.isConnected() && m_bus.registerObject(Path, this, QDBusConnection::ExportAllSlots)
        && m_bus.registerService(Service);
}

void FakeNotificationServer::AnswerHeld(uint firstId)
{
    for (const QDBusMessage &call : std::as_const(m_held))
        m_bus.send(call.createReply(QVariant::fromValue(firstId++)));
    m_held.clear();
}

void FakeNotificationServer::EmitClosed(uint id, uint reason)
{
    QDBusMessage signal = QDBusMessage::createSignal(Path, Service, QStringLiteral("NotificationClosed"));
    signal << id << reason;
    m_bus.send(signal);
}

uint FakeNotificationServer::Notify(const QString &appName, uint replacesId, const QString &appIcon,
                                    const QString &summary, const QString &body, const QStringList &actions,
                                    const QVariantMap &hints, int expireTimeout)
{
    notified.append(Notified { appName, replacesId, appIcon, summary, body, actions, hints, expireTimeout });
    if (m_answer == Answer::AtOnce)
        return m_nextId++;
    // A delayed reply discards this slot's return value. WhenTold keeps the message so AnswerHeld
    // can answer it later; Never drops it, so the caller never gets a reply.
    setDelayedReply(true);
    if (m_answer == Answer::WhenTold)
        m_held.append(message());
    return 0;
}

void FakeNotificationServer::CloseNotification(uint id) { closed.append(id); }

QStringList FakeNotificationServer::GetCapabilities()
{
    ++capabilityRequests;
    // The request is counted before this check, so calls are counted even when they go unanswered.
    if (m_answer == Answer::Never)
        setDelayedReply(true);
    return m_capabilities;
}
