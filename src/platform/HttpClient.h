#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include "platform/Cancellation.h"

#include <chrono>
#include <functional>
#include <utility>

// What one GET may do. Every use states its own limits; there are no defaults that allow more.
struct HttpRequest
{
    enum class BodyLimit {
        // Keep the first `bodyCap` bytes and count the transfer as a success.
        Truncate,
        // A body over `bodyCap` bytes is a failure.
        Refuse,
    };

    QString url;
    // Comma-separated curl protocol names, e.g. "http,https".
    QByteArray protocols = "https";
    QByteArray redirectProtocols = "https";
    std::chrono::milliseconds connectTimeout { 10000 };
    std::chrono::milliseconds totalTimeout { 10000 };
    // Idle limit: fail when fewer than `idleMinimumBytesPerSecond` arrive for `idleTime` (0 = no idle limit).
    long idleMinimumBytesPerSecond = 0;
    std::chrono::seconds idleTime { 0 };
    qint64 bodyCap = 0;
    BodyLimit bodyLimit = BodyLimit::Refuse;
    // Extra request headers (name, value).
    QList<std::pair<QByteArray, QByteArray>> headers;
    // Offer gzip/deflate/br and decode; the cap then counts decoded bytes.
    bool acceptCompressed = false;
    // Cancelling ends the transfer with Error::Aborted within about 100 ms.
    CancellationToken cancellation;
};

struct HttpResponse
{
    enum class Error {
        None,
        // Not a URL, or a protocol the request does not allow (also after a redirect).
        BadAddress,
        // The host is unknown or cannot be reached (includes hosts outside the test map).
        Connect,
        Tls,
        TimedOut,
        TooLarge,
        // The program is quitting.
        Aborted,
        TooManyRedirects,
        // The connection ended before the whole answer arrived: closed or reset by the server or on the way.
        Interrupted,
        // The body could not be written to the download's file; systemError says why.
        WriteFailed,
        Other,
    };

    Error error = Error::Other;
    long status = 0;
    // The address of the last response, after redirects.
    QString effectiveUrl;
    QByteArray body;
    // The body was cut at the cap (only in Truncate mode; still a success).
    bool truncated = false;
    // What went wrong, in curl's words or, for WriteFailed, the system's (empty on success).
    QString errorText;
    // The errno of a failed write to the download's file (WriteFailed), else 0.
    int systemError = 0;

    bool Succeeded() const { return error == Error::None; }
    bool IsSuccessStatus() const { return status >= 200 && status <= 299; }
};

// The program's one HTTP(S) client, over libcurl. Calls block: run them on the network pool, never on the
// GUI thread. TLS is always verified against the system store. No cookies, no credentials.
class HttpClient
{
public:
    // Once at start, before any other thread runs. Reads the test seams from the environment:
    // TAVRENK_HTTP_CONNECT_TO ("host:port=127.0.0.1:port,..."; while set, every other host fails at once and
    // no connection leaves 127.0.0.1) and TAVRENK_HTTP_CA_FILE (an extra PEM CA trusted besides the system's).
    static void GlobalInit();

    static HttpResponse Get(const HttpRequest &request);

    // Receives (bytes so far, expected total or 0 when unknown); returning false cancels the transfer.
    using DownloadProgress = std::function<bool(qint64 received, qint64 total)>;
    // Get, with the body streamed into a new file at `path` (mode 0600, replacing any file there) instead of
    // memory; `body` stays empty. The file is left as it is on failure: the caller removes it.
    static HttpResponse Download(const HttpRequest &request, const QString &path, const DownloadProgress &progress);

    // The host of an address, for a log line: the path and query may carry something private.
    static QString HostOf(const QString &url);

    // Makes every running and later transfer fail with Error::Aborted within about 100 ms.
    static void AbortAll();
    // Tests only: transfers may run again.
    static void ClearAbortForTesting();
};
