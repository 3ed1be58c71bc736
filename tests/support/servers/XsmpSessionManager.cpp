/*
 * Runs a session manager built on libSM's server side, over libICE on local sockets. The
 * constructor installs non-fatal error handlers, initializes libSM with NewClient as its
 * connection hook, and opens the listeners. It starts the Serve thread only when every step
 * succeeded. Serve polls the listeners and connections, then under m_mutex PumpOnce accepts
 * connections and hands arrived messages to libICE. libICE in turn calls the XsmpCallbacks
 * functions, which update m_clients, m_registrations and m_savesDone through the manager passed as
 * SmPointer. The accessors take the same mutex, so they only ever see state between pumps.
 */
#include "XsmpSessionManager.h"

#include <X11/ICE/ICElib.h>
#include <X11/SM/SMlib.h>

#include <poll.h>

#include <cstdlib>

// libICE's transport layer, exported by the library and used the same way by desktop session managers: it keeps
// IceListenForConnections off TCP, so the manager listens on local sockets only.
extern "C" int _IceTransNoListen(const char *protocol);

// The record for one SM session, keyed in m_clients by its ICE connection. Order is -1 until
// RegisterClient runs and then holds the 0-based registration index.
struct XsmpSessionManager::Client
{
    SmsConn Connection = nullptr;
    int Order = -1;
    std::map<QByteArray, QList<QByteArray>> Properties;
};

namespace {

// libICE's and libSM's default handlers end the process on a peer's error; a test reports it instead.
void IgnoreIoError(IceConn) { }
void IgnoreIceError(IceConn, Bool, int, unsigned long, int, int, IcePointer) { }
void IgnoreSmsError(SmsConn, Bool, int, unsigned long, int, int, SmPointer) { }
// Host-based authentication accepts any host; the listeners are restricted to local sockets
// elsewhere.
Bool AcceptLocalHost(char *) { return True; }

}

// A friend of the manager, so these plain C callbacks can reach its private state.
struct XsmpCallbacks
{
    using Manager = XsmpSessionManager;

    // Maps an SmsConn back to its record through its ICE connection. Returns null once Drop or a
    // closed connection has removed that record.
    static Manager::Client *Find(SmPointer data, SmsConn connection)
    {
        auto *manager = static_cast<Manager *>(data);
        const auto found = manager->m_clients.find(SmsGetIceConnection(connection));
        return found == manager->m_clients.end() ? nullptr : found->second.get();
    }

    // libSM calls this when a client opens the SM protocol. The new record replaces any earlier
    // one under the same ICE connection. The mask enables each callback set below, and each
    // callback receives the manager as its data.
    static Status NewClient(SmsConn connection, SmPointer data, unsigned long *mask, SmsCallbacks *callbacks,
                            char **failureReason)
    {
        *failureReason = nullptr;
        auto *manager = static_cast<Manager *>(data);
        auto client = std::make_unique<Manager::Client>();
        client->Connection = connection;
        manager->m_clients[SmsGetIceConnection(connection)] = std::move(client);
        *mask = SmsRegisterClientProcMask | SmsInteractRequestProcMask | SmsInteractDoneProcMask
            | SmsSaveYourselfRequestProcMask | SmsSaveYourselfP2RequestProcMask | SmsSaveYourselfDoneProcMask
            | SmsCloseConnectionProcMask | SmsSetPropertiesProcMask | SmsDeletePropertiesProcMask
            | SmsGetPropertiesProcMask;
        callbacks->register_client = { &RegisterClient, data };
        // Interaction is granted at once.
        callbacks->interact_request = { [](SmsConn c, SmPointer, int) { SmsInteract(c); }, data };
        callbacks->interact_done = { [](SmsConn, SmPointer, Bool) {}, data };
        callbacks->save_yourself_request = { [](SmsConn, SmPointer, int, Bool, int, Bool, Bool) {}, data };
        // Phase 2 of a save is granted at once.
        callbacks->save_yourself_phase2_request = { [](SmsConn c, SmPointer) { SmsSaveYourselfPhase2(c); }, data };
        callbacks->save_yourself_done = { &SaveYourselfDone, data };
        callbacks->close_connection = { &CloseConnection, data };
        callbacks->set_properties = { &SetProperties, data };
        callbacks->delete_properties = { &DeleteProperties, data };
        // GetProperties always answers with an empty list.
        callbacks->get_properties = { [](SmsConn c, SmPointer) { SmsReturnProperties(c, 0, nullptr); }, data };
        // Returning 1 accepts the client.
        return 1;
    }

    static Status RegisterClient(SmsConn connection, SmPointer data, char *previousId)
    {
        auto *manager = static_cast<Manager *>(data);
        Manager::Client *client = Find(data, connection);
        if (!client)
            return 0;
        // A restored client keeps its id; the ids are opaque to clients.
        QByteArray id = previousId ? QByteArray(previousId) : "1" + QByteArray::number(manager->m_registrations + 1);
        // The previous id belongs to this callback, so it is freed after being copied. Fresh ids
        // run "11", "12", and so on, because m_registrations also counts restored clients.
        std::free(previousId);
        // The count before the increment: the first client to register gets Order 0 and the second
        // gets 1.
        client->Order = manager->m_registrations++;
        SmsRegisterClientReply(connection, id.data());
        return 1;
    }

    static void SaveYourselfDone(SmsConn connection, SmPointer data, Bool success)
    {
        // Only successful saves from clients that still have a record are counted.
        if (success && Find(data, connection))
            ++static_cast<Manager *>(data)->m_savesDone;
    }

    static void SetProperties(SmsConn connection, SmPointer data, int count, SmProp **properties)
    {
        // Each property is freed even when the client has no record, and the array is freed after
        // them.
        Manager::Client *client = Find(data, connection);
        for (int i = 0; i < count; ++i) {
            if (client) {
                QList<QByteArray> values;
                for (int v = 0; v < properties[i]->num_vals; ++v) {
                    const SmPropValue &value = properties[i]->vals[v];
                    // Values may be binary, so each one is copied using its explicit length.
                    values << QByteArray(static_cast<const char *>(value.value), value.length);
                }
                // Setting a property replaces its whole value list.
                client->Properties[QByteArray(properties[i]->name)] = values;
            }
            SmFreeProperty(properties[i]);
        }
        std::free(properties);
    }

    static void DeleteProperties(SmsConn connection, SmPointer data, int count, char **names)
    {
        Manager::Client *client = Find(data, connection);
        for (int i = 0; i < count; ++i) {
            if (client)
                client->Properties.erase(QByteArray(names[i]));
            std::free(names[i]);
        }
        std::free(names);
    }

    static void CloseConnection(SmsConn connection, SmPointer data, int count, char **reasons)
    {
        SmFreeReasons(count, reasons);
        // The reasons are freed first, then the session and the connection go through Drop.
        static_cast<Manager *>(data)->Drop(SmsGetIceConnection(connection));
    }
};

XsmpSessionManager::XsmpSessionManager()
{
    // Installed before anything else, so that a peer's error during set-up doesn't end the
    // process.
    IceSetIOErrorHandler(&IgnoreIoError);
    IceSetErrorHandler(&IgnoreIceError);
    SmsSetErrorHandler(&IgnoreSmsError);
    char error[256] = {};
    if (!SmsInitialize("Tavrenk tests", "1.0", &XsmpCallbacks::NewClient, this, &AcceptLocalHost, sizeof error,
                       error)) {
        m_error = QStringLiteral("SmsInitialize: ") + QString::fromLocal8Bit(error);
        return;
    }
    // Must run before IceListenForConnections, which would otherwise also open TCP listeners.
    _IceTransNoListen("tcp");
    IceListenObj *listeners = nullptr;
    if (!IceListenForConnections(&m_listenerCount, &listeners, sizeof error, error)) {
        m_error = QStringLiteral("IceListenForConnections: ") + QString::fromLocal8Bit(error);
        return;
    }
    // Kept as void ** so the header needs no ICE types.
    m_listeners = reinterpret_cast<void **>(listeners);
    QStringList addresses;
    for (int i = 0; i < m_listenerCount; ++i) {
        IceSetHostBasedAuthProc(listeners[i], &AcceptLocalHost);
        char *address = IceGetListenConnectionString(listeners[i]);
        addresses << QString::fromLocal8Bit(address);
        std::free(address);
    }
    // Joined with commas, the form in which SESSION_MANAGER lists several addresses.
    m_address = addresses.join(QLatin1Char(','));
    for (const QString &address : addresses) {
        // Any address that isn't on a local socket becomes the error, and then the thread is not
        // started.
        if (!address.startsWith(QLatin1String("local/")) && !address.startsWith(QLatin1String("unix/")))
            m_error = QStringLiteral("listening beyond local sockets: ") + m_address;
    }
    if (addresses.isEmpty())
        m_error = QStringLiteral("no listening socket");
    // With an error set, no thread runs, and the destructor only drops connections and frees
    // listeners.
    if (m_error.isEmpty())
        m_thread = std::thread([this] { Serve(); });
}

XsmpSessionManager::~XsmpSessionManager()
{
    // Serve checks the flag after each poll of at most 20 ms, so the join waits at most about that
    // long plus one pump.
    m_stop = true;
    if (m_thread.joinable())
        m_thread.join();
    // Drop removes the connection it is given from m_connections, so this loop terminates.
    while (!m_connections.isEmpty())
        Drop(m_connections.constFirst());
    if (m_listeners)
        IceFreeListenObjs(m_listenerCount, reinterpret_cast<IceListenObj *>(m_listeners));
}

void XsmpSessionManager::Accept(int listenerIndex)
{
    IceAcceptStatus status = IceAcceptSuccess;
    // Only a connection whose accept fully succeeded is tracked and polled.
    IceConn connection = IceAcceptConnection(reinterpret_cast<IceListenObj *>(m_listeners)[listenerIndex], &status);
    if (connection && status == IceAcceptSuccess)
        m_connections << connection;
}

void XsmpSessionManager::Drop(void *iceConnection)
{
    auto *connection = static_cast<IceConn>(iceConnection);
    if (const auto found = m_clients.find(connection); found != m_clients.end()) {
        SmsCleanUp(found->second->Connection);
        m_clients.erase(found);
    }
    m_connections.removeAll(iceConnection);
    // With shutdown negotiation turned off, IceCloseConnection closes the connection without
    // asking the peer first.
    IceSetShutdownNegotiation(connection, False);
    IceCloseConnection(connection);
}

QList<pollfd> XsmpSessionManager::Descriptors(const QList<void *> &connections) const
{
    QList<pollfd> fds;
    // The listeners come first and the connections follow in the order given, so fds index
    // m_listenerCount + i is connection i.
    for (int i = 0; i < m_listenerCount; ++i)
        fds << pollfd { IceGetListenConnectionNumber(reinterpret_cast<IceListenObj *>(m_listeners)[i]), POLLIN, 0 };
    for (void *connection : connections)
        fds << pollfd { IceConnectionNumber(static_cast<IceConn>(connection)), POLLIN, 0 };
    return fds;
}

void XsmpSessionManager::Serve()
{
    while (!m_stop) {
        QList<pollfd> fds;
        {
            std::lock_guard lock(m_mutex);
            // Only the descriptor list is built under the lock; the 20 ms poll runs without it, so
            // the accessors are not blocked while it waits.
            fds = Descriptors(m_connections);
        }
        // A short wait, so a new connection's socket and the stop request are seen soon.
        if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), 20) <= 0)
            continue;
        std::lock_guard lock(m_mutex);
        // Repeats while anything is still ready, so a burst of messages is handled before the next
        // wait.
        while (PumpOnce()) { }
    }
}

bool XsmpSessionManager::PumpOnce()
{
    // A snapshot, because the callbacks and Drop change m_connections during the loop while the
    // fds indices follow this copy.
    const QList<void *> connections = m_connections;
    QList<pollfd> fds = Descriptors(connections);
    if (::poll(fds.data(), static_cast<nfds_t>(fds.size()), 0) <= 0)
        return false;
    for (int i = 0; i < m_listenerCount; ++i) {
        if (fds.at(i).revents & POLLIN)
            Accept(i);
    }
    for (qsizetype i = 0; i < connections.size(); ++i) {
        // A hang-up or error also counts, so that IceProcessMessages can report the closed or
        // failed connection.
        if (!(fds.at(m_listenerCount + i).revents & (POLLIN | POLLHUP | POLLERR)))
            continue;
        auto *connection = static_cast<IceConn>(connections.at(i));
        // The connection may have gone while an earlier one's messages were handled.
        if (!m_connections.contains(connection))
            continue;
        const IceProcessMessagesStatus status = IceProcessMessages(connection, nullptr, nullptr);
        if (status == IceProcessMessagesIOError) {
            Drop(connection);
        } else if (status == IceProcessMessagesConnectionClosed) {
            // libICE has already closed this connection, so only the records are removed; Drop
            // would close it a second time.
            m_clients.erase(connection);
            m_connections.removeAll(connection);
        } else if (IceConnectionStatus(connection) == IceConnectRejected
                   || IceConnectionStatus(connection) == IceConnectIOError) {
            Drop(connection);
        }
    }
    // True means at least one descriptor was ready.
    return true;
}

int XsmpSessionManager::RegisteredClients() const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const auto &[connection, client] : m_clients)
        count += client->Order >= 0 ? 1 : 0;
    return count;
}

int XsmpSessionManager::SavesDone() const
{
    std::lock_guard lock(m_mutex);
    return m_savesDone;
}

void XsmpSessionManager::RequestSave()
{
    std::lock_guard lock(m_mutex);
    for (const auto &[connection, client] : m_clients) {
        // Only registered clients are asked to save.
        if (client->Order >= 0)
            SmsSaveYourself(client->Connection, SmSaveLocal, False, SmInteractStyleNone, False);
    }
}

std::optional<QList<QByteArray>> XsmpSessionManager::Property(const QByteArray &name) const
{
    std::lock_guard lock(m_mutex);
    const Client *first = nullptr;
    for (const auto &[connection, client] : m_clients) {
        // Picks the lowest Order among the clients still connected: if the client with Order 0 has
        // left, the one with Order 1 answers.
        if (client->Order >= 0 && (!first || client->Order < first->Order))
            first = client.get();
    }
    if (!first)
        return std::nullopt;
    const auto found = first->Properties.find(name);
    if (found == first->Properties.end())
        return std::nullopt;
    return found->second;
}
