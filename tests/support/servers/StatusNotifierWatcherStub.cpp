/*
 * Acts as a tray host on the session bus: it exports a watcher object on a named connection of its
 * own and runs that object on a dedicated thread, so registration calls are answered even while
 * the test thread is blocked. The object's item list is guarded by a mutex, because the bus thread
 * writes it and the test thread reads it. A second connection plays the tray reader. ItemAddress
 * picks the newest registered item; PropertyOf and Await fetch its properties asynchronously;
 * Layout, Click and Activate drive its menu and item interfaces. The destructor unregisters the
 * name and the object before it deletes the object on its own thread and stops that thread.
 */
#include "StatusNotifierWatcherStub.h"

#include "WaitUntil.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QMutex>
#include <QObject>

using namespace std::chrono_literals;

// Exported with all its slots and properties; apart from the item list, every property is a fixed
// answer.
class StatusNotifierWatcherObject : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ IsStatusNotifierHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ ProtocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ RegisteredStatusNotifierItems)

public:
    // Always true, so an item believes a host will show it.
    bool IsStatusNotifierHostRegistered() const { return true; }
    int ProtocolVersion() const { return 0; }
    QStringList RegisteredStatusNotifierItems() const
    {
        QMutexLocker lock(&m_mutex);
        return m_items;
    }

public Q_SLOTS:
    // QtDBus fills a trailing QDBusMessage parameter with the incoming call, and that parameter is
    // not part of the D-Bus signature. Examples: "/item" sent from ":1.7" is stored as
    // ":1.7/item", and "org.app" is stored as "org.app/StatusNotifierItem".
    void RegisterStatusNotifierItem(const QString &service, const QDBusMessage &message)
    {
        // An item names its bus name, or only its object path on the sender's connection.
        const QString item
            = service.startsWith(u'/') ? message.service() + service : service + QStringLiteral("/StatusNotifierItem");
        QMutexLocker lock(&m_mutex);
        // Repeated registrations are appended again, and nothing is ever removed.
        m_items << item;
    }
    // Accepted so a host's call succeeds; nothing is recorded.
    void RegisterStatusNotifierHost(const QString &) { }

private:
    mutable QMutex m_mutex;
    QStringList m_items;
};

namespace {

const QString WatcherService = QStringLiteral("org.kde.StatusNotifierWatcher");

// Waits for an asynchronous call while the event loop keeps serving the item on this thread.
QDBusMessage Await(const QDBusPendingCall &call)
{
    // A local copy that shares the call's state, polled until it finishes. On timeout the default
    // QDBusMessage is returned, and its type never equals ReplyMessage, so callers treat it as a
    // failure.
    QDBusPendingCall pending = call;
    if (!WaitUntil([&pending] { return pending.isFinished(); }, 10s))
        return {};
    return pending.reply();
}

QVariant PropertyOf(QDBusConnection &connection, const QString &service, const QString &path, const QString &interface,
                    const QString &name)
{
    // Properties.Get answers with the value wrapped in a variant, which is unwrapped on the last
    // line.
    QDBusMessage get = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    get << interface << name;
    const QDBusMessage reply = Await(connection.asyncCall(get));
    // Error replies and timeouts give a null QVariant.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().first().value<QDBusVariant>().variant();
}

// One (ia{sv}av) node of a dbusmenu layout.
StatusNotifierWatcherStub::MenuEntry ReadNode(const QDBusArgument &node, QList<QVariant> *children)
{
    // Each child variant must still be read to move the stream past the array; with a null list
    // the children are read and dropped. Visible defaults to true when absent, and only the type
    // "separator" marks a separator.
    StatusNotifierWatcherStub::MenuEntry entry;
    QVariantMap properties;
    node.beginStructure();
    node >> entry.Id;
    node >> properties;
    node.beginArray();
    while (!node.atEnd()) {
        QDBusVariant child;
        node >> child;
        if (children)
            children->append(child.variant());
    }
    node.endArray();
    node.endStructure();
    entry.Label = properties.value(QStringLiteral("label")).toString();
    entry.Visible = properties.value(QStringLiteral("visible"), true).toBool();
    entry.Separator = properties.value(QStringLiteral("type")).toString() == QStringLiteral("separator");
    return entry;
}

}

// Named connections let the destructor disconnect exactly these two. The object is moved to the
// started thread before export, and the name is claimed only after the object is registered.
// m_registered is false if any step fails, and later steps are skipped.
StatusNotifierWatcherStub::StatusNotifierWatcherStub()
    : m_hostConnection(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-host-stub")))
    , m_client(QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("tray-reader-stub")))
{
    m_watcher = new StatusNotifierWatcherObject();
    m_thread.start();
    m_watcher->moveToThread(&m_thread);
    m_registered = m_hostConnection.isConnected()
        && m_hostConnection.registerObject(QStringLiteral("/StatusNotifierWatcher"), m_watcher,
                                           QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllProperties)
        && m_hostConnection.registerService(WatcherService);
}

StatusNotifierWatcherStub::~StatusNotifierWatcherStub()
{
    // Unregistering first keeps the bus from dispatching new calls to an object that is about to
    // be deleted.
    m_hostConnection.unregisterService(WatcherService);
    m_hostConnection.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    // The object is deleted on its own thread, and the destructor blocks until that is done; this
    // must come before quit, or the queued call would never run.
    QMetaObject::invokeMethod(
        m_watcher, [watcher = m_watcher] { delete watcher; }, Qt::BlockingQueuedConnection);
    m_thread.quit();
    m_thread.wait();
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-host-stub"));
    QDBusConnection::disconnectFromBus(QStringLiteral("tray-reader-stub"));
}

// Reads through the object's mutex from the calling thread.
QStringList StatusNotifierWatcherStub::Items() const { return m_watcher->RegisteredStatusNotifierItems(); }

bool StatusNotifierWatcherStub::WaitForItem()
{
    return WaitUntil([this] { return !Items().isEmpty(); }, 10s);
}

// Uses the newest registration. Bus names contain no slash, so the first slash starts the path:
// "org.app/StatusNotifierItem" gives service "org.app" and path "/StatusNotifierItem".
bool StatusNotifierWatcherStub::ItemAddress(QString &service, QString &path)
{
    const QStringList items = Items();
    if (items.isEmpty())
        return false;
    const QString item = items.last();
    const qsizetype slash = item.indexOf(u'/');
    service = item.left(slash);
    path = item.mid(slash);
    return true;
}

QString StatusNotifierWatcherStub::ToolTip()
{
    QString service, path;
    if (!ItemAddress(service, path))
        return {};
    const QVariant value
        = PropertyOf(m_client, service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("ToolTip"));
    // A missing or unreadable property fails this check and returns an empty title.
    if (!value.canConvert<QDBusArgument>())
        return {};
    // (sa(iiay)ss): icon name, pixmaps, title, description.
    const QDBusArgument tip = value.value<QDBusArgument>();
    QString icon, title, description;
    tip.beginStructure();
    tip >> icon;
    // The pixmaps are read only to move the stream on to the title and description.
    tip.beginArray();
    while (!tip.atEnd()) {
        int width = 0, height = 0;
        QByteArray bytes;
        tip.beginStructure();
        tip >> width >> height >> bytes;
        tip.endStructure();
    }
    tip.endArray();
    tip >> title >> description;
    tip.endStructure();
    return title;
}

QString StatusNotifierWatcherStub::MenuPath(const QString &service, const QString &path)
{
    const QVariant menu
        = PropertyOf(m_client, service, path, QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu"));
    // An absent property gives a default object path, whose path is empty.
    return menu.value<QDBusObjectPath>().path();
}

QList<StatusNotifierWatcherStub::MenuEntry> StatusNotifierWatcherStub::Layout()
{
    QString service, path;
    if (!ItemAddress(service, path))
        return {};
    const QString menuPath = MenuPath(service, path);
    if (menuPath.isEmpty())
        return {};
    QDBusMessage call = QDBusMessage::createMethodCall(service, menuPath, QStringLiteral("com.canonical.dbusmenu"),
                                                       QStringLiteral("GetLayout"));
    // Asks for the layout from the root item (id 0), at unlimited depth, with all properties.
    call << 0 << -1 << QStringList();
    const QDBusMessage reply = Await(m_client.asyncCall(call));
    // The reply holds a revision and the root node, so index 1 is the root.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() < 2)
        return {};
    QList<QVariant> children;
    // The root entry itself is dropped; only its direct children become entries.
    ReadNode(reply.arguments().at(1).value<QDBusArgument>(), &children);
    QList<MenuEntry> entries;
    for (const QVariant &child : children)
        entries << ReadNode(child.value<QDBusArgument>(), nullptr);
    return entries;
}

bool StatusNotifierWatcherStub::Click(int id)
{
    QString service, path;
    if (!ItemAddress(service, path))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(
        service, MenuPath(service, path), QStringLiteral("com.canonical.dbusmenu"), QStringLiteral("Event"));
    // The dbusmenu Event arguments: item id, event name, an event data variant and a timestamp.
    call << id << QStringLiteral("clicked") << QVariant::fromValue(QDBusVariant(0)) << 0u;
    // True only for a real reply; an error reply or a timeout gives false.
    return Await(m_client.asyncCall(call)).type() == QDBusMessage::ReplyMessage;
}

bool StatusNotifierWatcherStub::Activate(int x, int y)
{
    QString service, path;
    if (!ItemAddress(service, path))
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << x << y;
    // x and y are passed through as screen coordinates.
    return Await(m_client.asyncCall(call)).type() == QDBusMessage::ReplyMessage;
}

#include "StatusNotifierWatcherStub.moc"
