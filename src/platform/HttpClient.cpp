/*
 * Carries out blocking HTTP GETs over libcurl, with the body kept in memory or streamed into a
 * file. Get and Download both go through Transfer, which builds one easy handle from the request
 * and drives it through a multi handle, polling so the transfer can stop when the global abort
 * flag is set or the request is cancelled. A BodySink collects the body under the request's byte
 * cap, and Transfer merges its flags with curl's result code into one HttpResponse error.
 * GlobalInit fills the test seams once, and the socket and TLS callbacks only read them
 * afterwards.
 */
#include "platform/HttpClient.h"

#include <QFile>
#include <QUrl>

#include "platform/AtomicFile.h"
#include "platform/Logging.h"

#include <curl/curl.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace {

// How often a transfer waiting on the network looks at the abort flag.
constexpr int AbortPollMs = 100;
// Passed to CURLOPT_MAXREDIRS: one redirect past this count ends the transfer with
// TooManyRedirects.
constexpr long MaxRedirects = 10;

// Transfer also calls GlobalInit, so the seams are always read before the first transfer looks at
// them, and only once.
std::once_flag g_initOnce;
// Set by AbortAll and cleared only by ClearAbortForTesting; read both by Transfer's loop and by
// OnProgress.
std::atomic<bool> g_abort { false };

// The test seams, fixed by GlobalInit before any transfer runs and only read afterwards.
struct Seams
{
    // Entries in curl's "HOST:PORT:CONNECT-TO-HOST:CONNECT-TO-PORT" form, ending with a catch-all.
    std::vector<std::string> connectTo;
    // The only (IPv4 address, port) pairs a socket may connect to while the map is set.
    std::set<std::pair<in_addr_t, in_port_t>> allowedTargets;
    // Parsed from the CA file and kept for the life of the process; AddExtraCas adds them to every
    // handle's store.
    std::vector<X509 *> extraCas;

    // Non-empty exactly when ReadConnectTo kept at least one pair, since the catch-all is appended
    // only then.
    bool MapActive() const { return !connectTo.empty(); }
};

Seams &TheSeams()
{
    // Never destroyed: a transfer still ending during static destruction must not find it gone.
    static Seams *seams = new Seams;
    return *seams;
}

void ReadConnectTo(Seams &seams, const QByteArray &map)
{
    for (const QByteArray &rawPair : map.split(',')) {
        const QByteArray pair = rawPair.trimmed();
        const qsizetype equals = pair.indexOf('=');
        // Skips pieces with no '=' or nothing before it; an empty piece, such as one left by a
        // trailing comma, is skipped without a warning.
        if (pair.isEmpty() || equals <= 0) {
            if (!pair.isEmpty())
                qCWarning(lcWeb) << "TAVRENK_HTTP_CONNECT_TO: ignoring" << pair;
            continue;
        }
        const QByteArray from = pair.left(equals);
        const QByteArray to = pair.mid(equals + 1);
        // The port follows the last colon, and inet_pton accepts only IPv4 here, so an IPv6 target
        // is refused; the left side must be exactly "host:port".
        const qsizetype colon = to.lastIndexOf(':');
        in_addr address {};
        bool portOk = false;
        const uint port = colon > 0 ? to.mid(colon + 1).toUInt(&portOk) : 0;
        // Only numeric targets: a name would need a DNS look-up, which the map exists to avoid.
        if (colon <= 0 || !portOk || port == 0 || port > 65535
            || ::inet_pton(AF_INET, to.left(colon).constData(), &address) != 1 || from.count(':') != 1) {
            qCWarning(lcWeb) << "TAVRENK_HTTP_CONNECT_TO: ignoring" << pair;
            continue;
        }
        seams.connectTo.push_back((from + ':' + to).toStdString());
        // The port is kept in network byte order so it compares directly with sin_port in
        // OpenGuardedSocket.
        seams.allowedTargets.insert({ address.s_addr, htons(static_cast<uint16_t>(port)) });
    }
    if (!seams.connectTo.empty()) {
        // Every host outside the map goes to a target the socket guard refuses, so nothing is looked up in DNS
        // and nothing leaves the machine.
        seams.connectTo.push_back("::127.0.0.1:9");
    }
}

// Reads PEM certificates one after another until parsing stops; if the file cannot be opened or
// holds none, extraCas stays empty and no TLS callback is installed.
void ReadCaFile(Seams &seams, const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcWeb) << "TAVRENK_HTTP_CA_FILE: cannot read" << path;
        return;
    }
    const QByteArray pem = file.readAll();
    BIO *bio = BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size()));
    while (X509 *certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        seams.extraCas.push_back(certificate);
    BIO_free(bio);
    if (seams.extraCas.empty())
        qCWarning(lcWeb) << "TAVRENK_HTTP_CA_FILE: no certificate in" << path;
}

// curl calls this with each handle's SSL_CTX before the handshake; the certificates join the
// default store, so servers signed by either are accepted.
CURLcode AddExtraCas(CURL *, void *sslContext, void *)
{
    X509_STORE *store = SSL_CTX_get_cert_store(static_cast<SSL_CTX *>(sslContext));
    for (X509 *certificate : TheSeams().extraCas)
        X509_STORE_add_cert(store, certificate); // a duplicate is refused harmlessly
    return CURLE_OK;
}

// Installed only while the map is active: IPv6 addresses and any pair not in allowedTargets get no
// socket, so curl cannot connect. SOCK_CLOEXEC keeps the descriptor out of child processes.
curl_socket_t OpenGuardedSocket(void *, curlsocktype, curl_sockaddr *address)
{
    if (address->family != AF_INET)
        return CURL_SOCKET_BAD;
    const auto *ipv4 = reinterpret_cast<const sockaddr_in *>(&address->addr);
    if (!TheSeams().allowedTargets.count({ ipv4->sin_addr.s_addr, ipv4->sin_port }))
        return CURL_SOCKET_BAD;
    return ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
}

// Where the body goes: memory, or a file descriptor when downloading.
struct BodySink
{
    QByteArray body;
    int fd = -1;
    qint64 written = 0;
    // The errno of a write to the file that failed, else 0.
    int writeError = 0;
    // Maximum body size in bytes: bounds `written` for a file and the body's size in memory.
    qint64 cap = 0;
    HttpRequest::BodyLimit limit = HttpRequest::BodyLimit::Refuse;
    // Only in memory with Truncate; a file download treats any overflow as tooLarge.
    bool truncated = false;
    bool tooLarge = false;
};

// Returning anything other than size * count makes curl stop with CURLE_WRITE_ERROR. Example in
// memory with cap 100 and 60 bytes kept, a 50-byte chunk leaves room 40: Truncate appends 40 and
// marks truncated, Refuse marks tooLarge.
size_t WriteBody(char *data, size_t size, size_t count, void *user)
{
    auto *sink = static_cast<BodySink *>(user);
    const qint64 length = static_cast<qint64>(size * count);
    if (sink->fd >= 0) {
        // Comparing against the remaining room avoids adding `written` and `length`.
        if (length > sink->cap - sink->written) {
            sink->tooLarge = true;
            return 0;
        }
        // Any non-zero result from WriteFully is kept as the errno and stops the transfer.
        if ((sink->writeError = AtomicFile::WriteFully(sink->fd, data, static_cast<size_t>(length))) != 0)
            return 0;
        sink->written += length;
        return size * count;
    }
    const qint64 room = sink->cap - sink->body.size();
    if (length <= room) {
        sink->body.append(data, length);
        return size * count;
    }
    // Stopping here makes curl report a write error; the caller turns it back into success when truncating.
    if (sink->limit == HttpRequest::BodyLimit::Truncate) {
        sink->body.append(data, room);
        sink->truncated = true;
    } else {
        sink->tooLarge = true;
    }
    return 0;
}

struct ProgressContext
{
    const CancellationToken *cancellation = nullptr;
    const HttpClient::DownloadProgress *progress = nullptr;
};

// curl calls this periodically; a non-zero return ends the transfer with
// CURLE_ABORTED_BY_CALLBACK. `progress` is null for Get, and an empty std::function is skipped as
// well.
int OnProgress(void *user, curl_off_t total, curl_off_t received, curl_off_t, curl_off_t)
{
    if (g_abort.load(std::memory_order_relaxed))
        return 1;
    const auto *context = static_cast<const ProgressContext *>(user);
    if (context->cancellation->IsCancellationRequested())
        return 1;
    if (context->progress && *context->progress && !(*context->progress)(received, total))
        return 1;
    return 0;
}

// Unlisted codes, CURLE_WRITE_ERROR among them, become Other; Transfer then replaces that with a
// more precise error from the sink's flags.
HttpResponse::Error ErrorOf(CURLcode code)
{
    switch (code) {
    case CURLE_OK: return HttpResponse::Error::None;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
    case CURLE_LOGIN_DENIED: return HttpResponse::Error::BadAddress;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_CONNECT: return HttpResponse::Error::Connect;
    case CURLE_OPERATION_TIMEDOUT: return HttpResponse::Error::TimedOut;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CACERT_BADFILE: return HttpResponse::Error::Tls;
    case CURLE_FILESIZE_EXCEEDED: return HttpResponse::Error::TooLarge;
    case CURLE_TOO_MANY_REDIRECTS: return HttpResponse::Error::TooManyRedirects;
    case CURLE_PARTIAL_FILE:
    case CURLE_GOT_NOTHING:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM: return HttpResponse::Error::Interrupted;
    case CURLE_ABORTED_BY_CALLBACK: return HttpResponse::Error::Aborted;
    default: return HttpResponse::Error::Other;
    }
}

struct EasyDeleter
{
    void operator()(CURL *easy) const { curl_easy_cleanup(easy); }
};
struct MultiDeleter
{
    void operator()(CURLM *multi) const { curl_multi_cleanup(multi); }
};
struct ListDeleter
{
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using MultiHandle = std::unique_ptr<CURLM, MultiDeleter>;
using StringList = std::unique_ptr<curl_slist, ListDeleter>;

// On failure the old list is still owned by `list` and freed as the exception passes; on success
// curl returns the same head for a non-empty list, so ownership moves to the returned pointer
// without a double free.
StringList Append(StringList list, const std::string &entry)
{
    curl_slist *grown = curl_slist_append(list.get(), entry.c_str());
    if (!grown)
        throw std::bad_alloc();
    (void)list.release();
    return StringList(grown);
}

}

void HttpClient::GlobalInit()
{
    std::call_once(g_initOnce, [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        Seams &seams = TheSeams();
        ReadConnectTo(seams, qgetenv("TAVRENK_HTTP_CONNECT_TO"));
        const QString caFile = qEnvironmentVariable("TAVRENK_HTTP_CA_FILE");
        if (!caFile.isEmpty())
            ReadCaFile(seams, caFile);
    });
}

QString HttpClient::HostOf(const QString &url) { return QUrl(url).host(); }

// The flag stays set, so every later Transfer returns Aborted before it opens a connection.
void HttpClient::AbortAll() { g_abort.store(true); }

void HttpClient::ClearAbortForTesting() { g_abort.store(false); }

namespace {
HttpResponse Transfer(const HttpRequest &request, BodySink &sink, const HttpClient::DownloadProgress *progress);
}

HttpResponse HttpClient::Get(const HttpRequest &request)
{
    BodySink sink;
    return Transfer(request, sink, nullptr);
}

// O_NOFOLLOW refuses a symbolic link at `path`, and O_TRUNC empties an existing file; when open
// fails, the network is never contacted.
HttpResponse HttpClient::Download(const HttpRequest &request, const QString &path, const DownloadProgress &progress)
{
    BodySink sink;
    sink.fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (sink.fd < 0) {
        HttpResponse response;
        response.error = HttpResponse::Error::WriteFailed;
        response.systemError = errno;
        response.errorText = QString::fromLocal8Bit(std::strerror(response.systemError));
        qCWarning(lcWeb) << "A download could not be started, its file cannot be created:" << response.errorText;
        return response;
    }
    HttpResponse response = Transfer(request, sink, &progress);
    // A full disk may show only now, when the file system writes what it had accepted.
    if ((::fsync(sink.fd) != 0 || ::close(sink.fd) != 0) && response.Succeeded()) {
        response.error = HttpResponse::Error::WriteFailed;
        response.systemError = errno;
        response.errorText = QString::fromLocal8Bit(std::strerror(response.systemError));
    }
    return response;
}

namespace {

HttpResponse Transfer(const HttpRequest &request, BodySink &sink, const HttpClient::DownloadProgress *progress)
{
    HttpClient::GlobalInit();
    HttpResponse response;
    // Checked before any handle is allocated, so a program that is quitting starts no connection.
    if (g_abort.load()) {
        response.error = HttpResponse::Error::Aborted;
        return response;
    }
    EasyHandle easy(curl_easy_init());
    MultiHandle multi(curl_multi_init());
    // If curl cannot allocate a handle, the response keeps its default Error::Other with empty
    // text.
    if (!easy || !multi)
        return response;
    CURL *handle = easy.get();
    const Seams &seams = TheSeams();

    const std::string url = request.url.toStdString();
    const std::string protocols = request.protocols.toStdString();
    const std::string redirectProtocols = request.redirectProtocols.toStdString();
    sink.cap = request.bodyCap;
    sink.limit = request.bodyLimit;

    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
    // Stops curl from using signals for its timeouts, which is required when transfers run on
    // worker threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, protocols.c_str());
    curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, redirectProtocols.c_str());
    curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(handle, CURLOPT_MAXREDIRS, MaxRedirects);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(request.connectTimeout.count()));
    curl_easy_setopt(handle, CURLOPT_TIMEOUT_MS, static_cast<long>(request.totalTimeout.count()));
    // An idleTime of 0 leaves low-speed detection off entirely.
    if (request.idleTime.count() > 0) {
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_LIMIT, request.idleMinimumBytesPerSecond);
        curl_easy_setopt(handle, CURLOPT_LOW_SPEED_TIME, static_cast<long>(request.idleTime.count()));
    }
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(handle, CURLOPT_SSL_VERIFYHOST, 2L);
    // A user name in an address would be sent as credentials.
    curl_easy_setopt(handle, CURLOPT_DISALLOW_USERNAME_IN_URL, 1L);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &sink);
    // Without this, curl never calls OnProgress, and cancellation would be noticed only by the
    // loop below.
    curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, &OnProgress);
    ProgressContext progressContext { &request.cancellation, progress };
    curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &progressContext);
    // curl writes its detailed message here; the buffer must outlive the transfer and is read when
    // the error text is built.
    char errorBuffer[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, errorBuffer);
    // In Refuse mode curl can fail early from the announced length (TooLarge); in Truncate mode it
    // must not, because such bodies are cut rather than refused.
    if (request.bodyLimit == HttpRequest::BodyLimit::Refuse)
        curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(request.bodyCap));
    // An empty string tells curl to offer every encoding it was built with and to decode the body.
    if (request.acceptCompressed)
        curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "");

    // curl keeps a pointer to this list, so it lives in this scope until the transfer ends; the
    // same holds for connectTo.
    StringList headers;
    for (const auto &[name, value] : request.headers)
        headers = Append(std::move(headers), (name + ": " + value).toStdString());
    if (headers)
        curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers.get());

    StringList connectTo;
    if (seams.MapActive()) {
        for (const std::string &entry : seams.connectTo)
            connectTo = Append(std::move(connectTo), entry);
        curl_easy_setopt(handle, CURLOPT_CONNECT_TO, connectTo.get());
        curl_easy_setopt(handle, CURLOPT_OPENSOCKETFUNCTION, &OpenGuardedSocket);
        // A proxy from the environment would carry the request elsewhere.
        curl_easy_setopt(handle, CURLOPT_PROXY, "");
    }
    if (!seams.extraCas.empty()) {
        curl_easy_setopt(handle, CURLOPT_SSL_CTX_FUNCTION, &AddExtraCas);
        // A cached store would be shared by handles; keep each handle's store its own.
        curl_easy_setopt(handle, CURLOPT_CA_CACHE_TIMEOUT, 0L);
    }

    // The multi interface lets the loop check the abort flag and the cancellation token between
    // polls; each poll waits at most AbortPollMs, which gives the roughly 100 ms reaction time.
    curl_multi_add_handle(multi.get(), handle);
    bool aborted = false;
    for (;;) {
        int running = 0;
        if (curl_multi_perform(multi.get(), &running) != CURLM_OK || running == 0)
            break;
        if (g_abort.load() || request.cancellation.IsCancellationRequested()) {
            aborted = true;
            break;
        }
        curl_multi_poll(multi.get(), nullptr, 0, AbortPollMs, nullptr);
    }
    CURLcode code = CURLE_ABORTED_BY_CALLBACK;
    if (!aborted) {
        int left = 0;
        // Drains every queued message; only the DONE message of this handle sets the result.
        while (CURLMsg *message = curl_multi_info_read(multi.get(), &left)) {
            if (message->msg == CURLMSG_DONE && message->easy_handle == handle)
                code = message->data.result;
        }
    }

    // Read before the handle is removed; the status stays 0 when no response arrived.
    long status = 0;
    curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    char *effective = nullptr;
    curl_easy_getinfo(handle, CURLINFO_EFFECTIVE_URL, &effective);
    curl_multi_remove_handle(multi.get(), handle);

    response.status = status;
    response.effectiveUrl = effective ? QString::fromUtf8(effective) : QString();
    // WriteBody refused the rest of the body on purpose, so the write error is counted as a
    // success.
    if (code == CURLE_WRITE_ERROR && sink.truncated)
        code = CURLE_OK;
    response.error = ErrorOf(code);
    // The sink's flags say why curl's write failed, and an abort overrides everything because it
    // can stop a transfer at any step.
    if (sink.tooLarge)
        response.error = HttpResponse::Error::TooLarge;
    else if (sink.writeError != 0)
        response.error = HttpResponse::Error::WriteFailed;
    if (aborted || g_abort.load())
        response.error = HttpResponse::Error::Aborted;
    // The body is handed over only on success, so a failed Get returns an empty body.
    if (response.error == HttpResponse::Error::None) {
        response.body = std::move(sink.body);
        response.truncated = sink.truncated;
    } else if (response.error == HttpResponse::Error::WriteFailed) {
        response.systemError = sink.writeError;
        response.errorText = QString::fromLocal8Bit(std::strerror(sink.writeError));
    } else if (response.error == HttpResponse::Error::Aborted) {
        response.errorText = QStringLiteral("cancelled");
    } else if (response.error == HttpResponse::Error::TooLarge) {
        response.errorText = QStringLiteral("The download is larger than allowed.");
    } else {
        response.errorText = QString::fromUtf8(errorBuffer[0] ? errorBuffer : curl_easy_strerror(code));
    }
    // The log names only the host, since the path or query may carry something private.
    if (response.error != HttpResponse::Error::None && response.error != HttpResponse::Error::Aborted) {
        // curl's own words, not the error buffer: those may quote the whole address.
        QString reason = QString::fromUtf8(curl_easy_strerror(code));
        if (sink.tooLarge)
            reason = QStringLiteral("the body is larger than allowed");
        else if (sink.writeError != 0)
            reason = QStringLiteral("its file cannot be written: ") + response.errorText;
        qCWarning(lcWeb).nospace() << "HTTP request to " << HttpClient::HostOf(request.url)
                                   << " failed: " << qUtf8Printable(reason);
    }
    return response;
}

}
