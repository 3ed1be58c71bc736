#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <poll.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A small X session manager (XSMP over ICE, built on libSM's manager side) for the tests: it registers the
// clients that connect, asks them to save their state as a real one does at logout, and keeps the properties
// they set. It listens on local sockets only (no TCP) and answers on a thread of its own, as a client's
// connection waits for it; the accessors may be called from any thread.
class XsmpSessionManager
{
public:
    XsmpSessionManager();
    ~XsmpSessionManager();
    XsmpSessionManager(const XsmpSessionManager &) = delete;
    XsmpSessionManager &operator=(const XsmpSessionManager &) = delete;

    bool IsListening() const { return m_error.isEmpty(); }
    QString Error() const { return m_error; }
    // The SESSION_MANAGER value that points a client here.
    QString Address() const { return m_address; }

    int RegisteredClients() const;
    // Sends "save yourself" (local state, no shutdown, no interaction) to every registered client.
    void RequestSave();
    // How many clients answered a save as done.
    int SavesDone() const;

    // A property the first registered client set: its values, one per item.
    std::optional<QList<QByteArray>> Property(const QByteArray &name) const;

    struct Client;

private:
    void Serve();
    // The listening sockets, then the connections; m_mutex held.
    QList<pollfd> Descriptors(const QList<void *> &connections) const;
    // Accepts connections and handles every message that arrived; false when nothing had. m_mutex held.
    bool PumpOnce();
    void Accept(int listenerIndex);
    void Drop(void *iceConnection);

    mutable std::mutex m_mutex;
    std::thread m_thread;
    std::atomic<bool> m_stop { false };
    QString m_error;
    QString m_address;
    void **m_listeners = nullptr;
    int m_listenerCount = 0;
    QList<void *> m_connections;
    std::map<void *, std::unique_ptr<Client>> m_clients;
    int m_registrations = 0;
    int m_savesDone = 0;

    friend struct XsmpCallbacks;
};
