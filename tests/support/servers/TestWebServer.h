#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>

#include "TempHome.h"

class TestCertificates;
typedef struct ssl_ctx_st SSL_CTX;

// A web server on 127.0.0.1 for the tests: HTTPS (certified by a throw-away CA for the hosts below) and plain
// HTTP, each on a port of its own. Routes are keyed by Host header and path; every request is recorded. It only
// answers, never connects anywhere, serves while it lives and closes every connection when it goes.
class TestWebServer
{
public:
    struct Route
    {
        int status = 200;
        QList<std::pair<QByteArray, QByteArray>> headers;
        QByteArray body;
        // Answer with 302 and this Location.
        QByteArray redirectTo;
        std::chrono::milliseconds delayBeforeHeaders { 0 };
        // Send the body `dripBytes` at a time with this pause in between.
        std::chrono::milliseconds dripInterval { 0 };
        int dripBytes = 1;
        // Send the headers, then nothing more until the client leaves.
        bool stallAfterHeaders = false;
        // Read the request and never answer.
        bool noAnswer = false;
        // Stream this many filler bytes instead of `body`, never holding them in memory.
        qint64 streamSize = -1;
        // Send Content-Length (otherwise the body ends when the connection closes).
        bool declareLength = true;
    };

    struct Request
    {
        QByteArray method;
        // Lower case, without the port.
        QByteArray host;
        // Path and query as sent.
        QByteArray target;
        // Header names in lower case.
        QMap<QByteArray, QByteArray> headers;
        bool secure = false;
    };

    TestWebServer();
    ~TestWebServer();
    TestWebServer(const TestWebServer &) = delete;
    TestWebServer &operator=(const TestWebServer &) = delete;

    // The names the certificate covers and the connect-to map sends here.
    static QStringList Hosts();

    quint16 HttpsPort() const { return m_httpsPort; }
    quint16 HttpPort() const { return m_httpPort; }
    // The throw-away CA, to be trusted by the client.
    QByteArray CaPem() const;
    // "host:443=127.0.0.1:<https port>,host:80=127.0.0.1:<http port>,..." for every host.
    QByteArray ConnectToMap() const;

    // `target` is a path, or a path with its query (matched first).
    void SetRoute(const QByteArray &host, const QByteArray &target, const Route &route);
    void Reset();

    QList<Request> Requests() const;
    int RequestCount() const;
    int RequestCount(const QByteArray &host, const QByteArray &target) const;
    // Body bytes written for requests of this host and target.
    qint64 BytesSent(const QByteArray &host, const QByteArray &target) const;

    // The server the test binary's main starts; null where none runs.
    static TestWebServer *Shared();

private:
    struct Connection;
    void AcceptLoop();
    void Serve(Connection *connection);
    // Pauses unless the server stops first; false when it stops.
    bool Pause(std::chrono::milliseconds duration);
    void WaitForClientToLeave(int fd);

    std::unique_ptr<TestCertificates> m_certificates;
    SSL_CTX *m_tls = nullptr;
    int m_httpsListener = -1;
    int m_httpListener = -1;
    int m_wakePipe[2] = { -1, -1 };
    quint16 m_httpsPort = 0;
    quint16 m_httpPort = 0;
    std::atomic<bool> m_stopping { false };
    std::thread m_acceptThread;

    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::map<std::pair<QByteArray, QByteArray>, Route> m_routes;
    QList<Request> m_requests;
    std::map<std::pair<QByteArray, QByteArray>, qint64> m_bytesSent;
    std::list<std::unique_ptr<Connection>> m_connections;
};

// Fixture base for tests that talk to the shared server (a fresh home; the server's routes and records are
// cleared with the other singletons).
class WebServerTest : public TempHomeTest
{
protected:
    TestWebServer &server = *TestWebServer::Shared();
};

// The test binary's main: starts the shared server, points the HTTP client's test seams at it (the map and the
// CA), then sets the client up. Stops it again before the application object goes.
void StartSharedTestWebServer();
void StopSharedTestWebServer();
