/*
 * A loopback HTTP and HTTPS server for tests. One accept thread polls both listeners and a wake
 * pipe, and it gives each accepted socket its own thread running Serve. Serve reads one request
 * head, logs it, looks up a route by host and target, writes a single response and then closes the
 * connection. Routes, the request log and byte counts live under m_mutex, which the test thread
 * and the connection threads share. m_stopping, the condition variable and the wake pipe let the
 * destructor stop every thread. StartSharedTestWebServer creates one process-wide instance, writes
 * its authority to a file, exports that file and a host-to-port map as environment variables, then
 * runs HttpClient::GlobalInit. StopSharedTestWebServer undoes this, shutting the network pool down
 * first.
 */
#include "TestWebServer.h"

#include "TestCertificates.h"

#include "TavrenkBuildInfo.h"
#include "platform/HttpClient.h"
#include "platform/NetworkPool.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

namespace {

// How long a server thread waits on a silent client before looking at the stop flag again.
constexpr int StopCheckMs = 50;
// Caps the head, so a client that never sends the blank line cannot make the buffer grow without
// end.
constexpr qsizetype LongestRequestHead = 64 * 1024;
constexpr qint64 StreamChunk = 64 * 1024;

std::unique_ptr<TestWebServer> g_shared;
std::unique_ptr<QTemporaryDir> g_sharedDirectory;

// Binds loopback with port 0, so the kernel picks a free port, which getsockname then reads back
// into `port`. A failure aborts the process.
int Listen(quint16 &port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 || ::listen(fd, 64) != 0) {
        std::perror("test web server: listen");
        std::abort();
    }
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    port = ntohs(address.sin_port);
    return fd;
}

// Unknown codes get a generic phrase, for example 403 gives "HTTP/1.1 403 Status".
const char *Reason(int status)
{
    switch (status) {
    case 200: return "OK";
    case 301: return "Moved Permanently";
    case 302: return "Found";
    case 404: return "Not Found";
    case 500: return "Internal Server Error";
    default: return "Status";
    }
}

}

struct TestWebServer::Connection
{
    // Guards closing against the server's shutdown of a live socket, so a reused descriptor number is never hit.
    std::mutex closing;
    int fd = -1;
    SSL *ssl = nullptr;
    std::thread thread;
    std::atomic<bool> done { false };

    // False when the client has gone.
    bool Send(const char *data, qint64 length)
    {
        while (length > 0) {
            // Writes at most 1 MiB per call, so the length fits the int that SSL_write takes.
            const int chunk = static_cast<int>(std::min<qint64>(length, 1 << 20));
            // MSG_NOSIGNAL covers plain sockets; for TLS writes, the constructor ignores SIGPIPE
            // process-wide.
            const long written = ssl ? SSL_write(ssl, data, chunk) : ::send(fd, data, chunk, MSG_NOSIGNAL);
            if (written <= 0)
                return false;
            data += written;
            length -= written;
        }
        return true;
    }
    bool Send(const QByteArray &bytes) { return Send(bytes.constData(), bytes.size()); }

    // Called once per connection, by the serving thread when it finishes.
    void Close()
    {
        std::lock_guard lock(closing);
        ::shutdown(fd, SHUT_RDWR);
        ::close(fd);
        fd = -1;
    }

    // Shuts the socket down without closing it, so blocked reads and writes return while the
    // descriptor number stays reserved.
    void Interrupt()
    {
        std::lock_guard lock(closing);
        if (fd >= 0)
            ::shutdown(fd, SHUT_RDWR);
    }

    long Receive(char *buffer, int length)
    {
        return ssl ? SSL_read(ssl, buffer, length) : ::recv(fd, buffer, static_cast<size_t>(length), 0);
    }
};

// These names feed both the leaf certificate's names and ConnectToMap, so every mapped host also
// passes TLS name checks.
QStringList TestWebServer::Hosts()
{
    return { QStringLiteral("site.test"),
             QStringLiteral("other.test"),
             QStringLiteral("plain.test"),
             QStringLiteral("icons.duckduckgo.com"),
             QStringLiteral("youtube.com"),
             QStringLiteral("www.youtube.com"),
             QStringLiteral("m.youtube.com"),
             QStringLiteral("youtu.be"),
             QString::fromUtf8(TavrenkBuildInfo::WebHost) };
}

TestWebServer::TestWebServer()
    : m_certificates(std::make_unique<TestCertificates>(Hosts()))
{
    // A client that leaves mid-body must not end the test process.
    std::signal(SIGPIPE, SIG_IGN);
    // The leaf and its key come from m_certificates, which is initialized before this body runs.
    m_tls = SSL_CTX_new(TLS_server_method());
    if (!m_tls || SSL_CTX_use_certificate(m_tls, m_certificates->Leaf()) != 1
        || SSL_CTX_use_PrivateKey(m_tls, m_certificates->LeafKey()) != 1) {
        ERR_print_errors_fp(stderr);
        std::abort();
    }
    m_httpsListener = Listen(m_httpsPort);
    m_httpListener = Listen(m_httpPort);
    if (::pipe2(m_wakePipe, O_CLOEXEC) != 0)
        std::abort();
    // Started last, once both listeners and the pipe exist.
    m_acceptThread = std::thread([this] { AcceptLoop(); });
}

TestWebServer::~TestWebServer()
{
    // The flag comes first, then waking any Pause, then waking the accept poll. Joining the accept
    // thread before taking the list means no connection can be added afterwards.
    m_stopping.store(true);
    {
        std::lock_guard lock(m_mutex);
        m_stopped.notify_all();
    }
    [[maybe_unused]] const auto written = ::write(m_wakePipe[1], "x", 1);
    m_acceptThread.join();
    std::list<std::unique_ptr<Connection>> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
        m_stopped.notify_all();
    }
    // Unblocks every read and write at once, so no connection outlives the server.
    for (const auto &connection : connections)
        connection->Interrupt();
    // Joined only after every socket is interrupted, so one slow connection cannot delay
    // unblocking the rest.
    for (const auto &connection : connections)
        connection->thread.join();
    for (int fd : { m_httpsListener, m_httpListener, m_wakePipe[0], m_wakePipe[1] })
        ::close(fd);
    SSL_CTX_free(m_tls);
}

QByteArray TestWebServer::CaPem() const { return m_certificates->CaPem(); }

QByteArray TestWebServer::ConnectToMap() const
{
    QByteArrayList pairs;
    for (const QString &host : Hosts()) {
        pairs << host.toLatin1() + ":443=127.0.0.1:" + QByteArray::number(m_httpsPort);
        pairs << host.toLatin1() + ":80=127.0.0.1:" + QByteArray::number(m_httpPort);
    }
    return pairs.join(',');
}

void TestWebServer::SetRoute(const QByteArray &host, const QByteArray &target, const Route &route)
{
    std::lock_guard lock(m_mutex);
    // The host is lowercased to match the lowercased host in Serve, while the target keeps its
    // case. A route with the same key is replaced.
    m_routes[{ host.toLower(), target }] = route;
}

void TestWebServer::Reset()
{
    std::lock_guard lock(m_mutex);
    // Resets only the routes, the log and the counters; live connections go on.
    m_routes.clear();
    m_requests.clear();
    m_bytesSent.clear();
}

QList<TestWebServer::Request> TestWebServer::Requests() const
{
    std::lock_guard lock(m_mutex);
    return m_requests;
}

int TestWebServer::RequestCount() const
{
    std::lock_guard lock(m_mutex);
    return static_cast<int>(m_requests.size());
}

int TestWebServer::RequestCount(const QByteArray &host, const QByteArray &target) const
{
    std::lock_guard lock(m_mutex);
    int count = 0;
    for (const Request &request : m_requests) {
        // Compared exactly: the logged host is lowercase, and the target includes any query.
        if (request.host == host && request.target == target)
            ++count;
    }
    return count;
}

qint64 TestWebServer::BytesSent(const QByteArray &host, const QByteArray &target) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_bytesSent.find({ host, target });
    return found == m_bytesSent.end() ? 0 : found->second;
}

TestWebServer *TestWebServer::Shared() { return g_shared.get(); }

void TestWebServer::AcceptLoop()
{
    while (!m_stopping.load()) {
        pollfd fds[3] = { { m_httpsListener, POLLIN, 0 }, { m_httpListener, POLLIN, 0 }, { m_wakePipe[0], POLLIN, 0 } };
        // Blocks until a client or the wake byte arrives; a failed poll, such as one interrupted
        // by a signal, is simply retried.
        if (::poll(fds, 3, -1) < 0)
            continue;
        for (int i = 0; i < 2; ++i) {
            // Checked per listener, so nothing is accepted once the destructor has begun.
            if (!(fds[i].revents & POLLIN) || m_stopping.load())
                continue;
            const int fd = ::accept4(fds[i].fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            auto connection = std::make_unique<Connection>();
            connection->fd = fd;
            if (i == 0) {
                // Only the HTTPS listener's sockets get TLS; the handshake waits for Serve, so a
                // slow handshake never blocks accepting.
                connection->ssl = SSL_new(m_tls);
                SSL_set_fd(connection->ssl, fd);
            }
            Connection *raw = connection.get();
            std::lock_guard lock(m_mutex);
            // Reap finished connections so a long test binary does not collect threads.
            for (auto it = m_connections.begin(); it != m_connections.end();) {
                if ((*it)->done.load()) {
                    (*it)->thread.join();
                    it = m_connections.erase(it);
                } else {
                    ++it;
                }
            }
            // The thread holds a raw pointer, which stays valid because the list owns the
            // Connection until it has been joined.
            raw->thread = std::thread([this, raw] {
                Serve(raw);
                raw->done.store(true);
            });
            m_connections.push_back(std::move(connection));
        }
    }
}

bool TestWebServer::Pause(std::chrono::milliseconds duration)
{
    std::unique_lock lock(m_mutex);
    // True when the whole duration passed, false as soon as stopping is set.
    return !m_stopped.wait_for(lock, duration, [this] { return m_stopping.load(); });
}

void TestWebServer::WaitForClientToLeave(int fd)
{
    char buffer[4096];
    while (!m_stopping.load()) {
        pollfd watch { fd, POLLIN, 0 };
        // Waits in short slices so the stop flag is seen; a shutdown from Interrupt makes the
        // socket readable, and recv then returns 0.
        if (::poll(&watch, 1, StopCheckMs) <= 0)
            continue;
        // Raw reads: whatever arrives now (a TLS alert, the end of the stream) only tells that the client left.
        if (::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT) <= 0)
            return;
    }
}

void TestWebServer::Serve(Connection *connection)
{
    // Sends a TLS close_notify before freeing, then closes the socket.
    const auto finish = [connection] {
        if (connection->ssl) {
            SSL_shutdown(connection->ssl);
            SSL_free(connection->ssl);
            connection->ssl = nullptr;
        }
        connection->Close();
    };
    // After a failed handshake, no close_notify is attempted.
    if (connection->ssl && SSL_accept(connection->ssl) != 1) {
        SSL_free(connection->ssl);
        connection->ssl = nullptr;
        connection->Close();
        return;
    }

    QByteArray head;
    char buffer[4096];
    while (!head.contains("\r\n\r\n") && head.size() < LongestRequestHead) {
        const long received = connection->Receive(buffer, sizeof buffer);
        if (received <= 0) {
            finish();
            return;
        }
        head.append(buffer, received);
    }
    Request request;
    request.secure = connection->ssl != nullptr;
    // Splitting on '\n' and trimming also drops each '\r'.
    const QByteArrayList lines = head.left(head.indexOf("\r\n\r\n")).split('\n');
    // "GET /a?b=1 HTTP/1.1" gives method "GET" and target "/a?b=1".
    const QByteArrayList requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    request.target = requestLine.value(1);
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            request.headers.insert(lines[i].left(colon).trimmed().toLower(), lines[i].mid(colon + 1).trimmed());
    }
    request.host = request.headers.value("host").toLower();
    // Drops the port: "Site.Test:443" becomes "site.test".
    if (request.host.contains(':'))
        request.host = request.host.left(request.host.lastIndexOf(':'));
    const QByteArray path
        = request.target.left(request.target.indexOf('?') >= 0 ? request.target.indexOf('?') : request.target.size());
    // Used unless a route matches.
    Route route;
    route.status = 404;
    route.body = "not found";
    {
        std::lock_guard lock(m_mutex);
        // Every request is logged, even one that has no route.
        m_requests.append(request);
        // An exact target is tried first, then the target without its query: "/a?b=1" can match a
        // route on "/a".
        auto found = m_routes.find({ request.host, request.target });
        if (found == m_routes.end())
            found = m_routes.find({ request.host, path });
        if (found != m_routes.end())
            route = found->second;
    }

    if (route.noAnswer) {
        WaitForClientToLeave(connection->fd);
        finish();
        return;
    }
    // Pause is false only when the server is stopping.
    if (route.delayBeforeHeaders.count() > 0 && !Pause(route.delayBeforeHeaders)) {
        finish();
        return;
    }
    const bool redirect = !route.redirectTo.isEmpty();
    const int status = redirect ? 302 : route.status;
    // A redirect has length 0; streamSize, when 0 or more, overrides the body size.
    const qint64 length = redirect ? 0 : route.streamSize >= 0 ? route.streamSize : route.body.size();
    QByteArray response = "HTTP/1.1 " + QByteArray::number(status) + ' ' + Reason(status) + "\r\n";
    if (redirect)
        response += "Location: " + route.redirectTo + "\r\n";
    for (const auto &[name, value] : route.headers)
        response += name + ": " + value + "\r\n";
    // Without Content-Length, the client sees the body end when the connection closes.
    if (route.declareLength || redirect)
        response += "Content-Length: " + QByteArray::number(length) + "\r\n";
    response += "Connection: close\r\n\r\n";
    // A redirect carries no body, so it ends here.
    if (!connection->Send(response) || redirect) {
        finish();
        return;
    }
    if (route.stallAfterHeaders) {
        WaitForClientToLeave(connection->fd);
        finish();
        return;
    }

    // Counts are keyed by host and full target, the same key BytesSent uses.
    const auto countSent = [this, &request](qint64 bytes) {
        std::lock_guard lock(m_mutex);
        m_bytesSent[{ request.host, request.target }] += bytes;
    };
    if (route.streamSize >= 0) {
        const QByteArray filler(StreamChunk, 'x');
        // Counts only chunks that were fully sent, and stops when the client leaves or the server
        // stops.
        for (qint64 sent = 0; sent < route.streamSize && !m_stopping.load();) {
            const qint64 chunk = std::min(StreamChunk, route.streamSize - sent);
            if (!connection->Send(filler.constData(), chunk))
                break;
            sent += chunk;
            countSent(chunk);
        }
    } else if (route.dripInterval.count() > 0) {
        // A 10-byte body with dripBytes 4 goes out as 4, 4 and 2 bytes, with a pause before each
        // chunk after the first.
        for (qsizetype at = 0; at < route.body.size(); at += route.dripBytes) {
            if ((at > 0 && !Pause(route.dripInterval)) || !connection->Send(route.body.mid(at, route.dripBytes)))
                break;
            countSent(std::min<qint64>(route.dripBytes, route.body.size() - at));
        }
    } else if (connection->Send(route.body)) {
        countSent(route.body.size());
    }
    finish();
}

void StartSharedTestWebServer()
{
    // The directory must outlive the CA file written into it, so it is kept in a global.
    g_sharedDirectory = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/tavrenk-web-XXXXXX"));
    g_shared = std::make_unique<TestWebServer>();
    const QString caFile = g_sharedDirectory->filePath(QStringLiteral("test-ca.pem"));
    QFile file(caFile);
    if (!file.open(QIODevice::WriteOnly) || file.write(g_shared->CaPem()) < 0)
        std::abort();
    file.close();
    // Both variables are set before HttpClient::GlobalInit runs.
    qputenv("TAVRENK_HTTP_CONNECT_TO", g_shared->ConnectToMap());
    qputenv("TAVRENK_HTTP_CA_FILE", QFile::encodeName(caFile));
    HttpClient::GlobalInit();
}

void StopSharedTestWebServer()
{
    // The network pool is shut down before the server goes, and the temporary directory is removed
    // last.
    NetworkPool::Shutdown();
    g_shared.reset();
    g_sharedDirectory.reset();
}
