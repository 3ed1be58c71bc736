/*
 * Builds the HttpRequest for each kind of request from fixed protocols, timeouts and size caps.
 * The product's pages and update addresses all hang off ProductWebPage, which takes its host from
 * the build info. Each function returns a new value, so changing one request never touches
 * another.
 */
#include "Services/WebRequests.h"

#include "TavrenkBuildInfo.h"

namespace WebRequests {

using namespace std::chrono_literals;

namespace {

constexpr char WebProtocols[] = "http,https";
constexpr char SecureOnly[] = "https";

// Icon requests send no headers of their own and follow redirects to https only.
HttpRequest IconRequest(const QString &url, std::chrono::milliseconds total, qint64 cap, HttpRequest::BodyLimit limit)
{
    HttpRequest request;
    request.url = url;
    // The first request may use http or https, but a redirect is followed only to https.
    request.protocols = WebProtocols;
    request.redirectProtocols = SecureOnly;
    request.connectTimeout = 10s;
    request.totalTimeout = total;
    request.bodyCap = cap;
    request.bodyLimit = limit;
    return request;
}

}

QStringList VideoSiteHosts()
{
    return { QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"), QStringLiteral("m.youtube.com"),
             QStringLiteral("youtu.be") };
}

QString ProductWebPage()
{
    // Always https with a trailing slash, so the page paths below are appended without a slash of
    // their own.
    return QStringLiteral("https://") + QString::fromUtf8(TavrenkBuildInfo::WebHost) + QLatin1Char('/');
}

QByteArray UserAgent() { return "Tavrenk/1.0 (macOS; +" + ProductWebPage().toUtf8() + ")"; }

HttpRequest IconHomePage(const QString &url)
{
    return IconRequest(url, 20s, IconHomePageCap, HttpRequest::BodyLimit::Truncate);
}

HttpRequest IconCandidate(const QString &url)
{
    return IconRequest(url, 10s, IconCandidateCap, HttpRequest::BodyLimit::Refuse);
}

HttpRequest PageTitle(const QString &url, const QByteArray &accept)
{
    HttpRequest request;
    request.url = url;
    request.protocols = WebProtocols;
    // Unlike the icon requests, this one sends Accept and User-Agent headers and may redirect to
    // plain http.
    request.redirectProtocols = WebProtocols;
    request.connectTimeout = 8s;
    request.idleMinimumBytesPerSecond = 1;
    request.idleTime = 8s;
    request.totalTimeout = 30s;
    request.bodyCap = PageTitleCap;
    request.bodyLimit = HttpRequest::BodyLimit::Truncate;
    request.headers = { { "Accept", accept }, { "User-Agent", UserAgent() } };
    // Only page titles ask for compressed bodies.
    request.acceptCompressed = true;
    return request;
}

// Shares the latest-version path with the update document, which sits one level below it.
QString ReleaseNotesPage() { return ProductWebPage() + QStringLiteral("latest-version"); }

QString FeedbackPage() { return ProductWebPage() + QStringLiteral("feedback"); }

QString LatestVersionDocumentAddress()
{
    return ProductWebPage() + QStringLiteral("latest-version/latest-version.json");
}

HttpRequest LatestVersionDocument()
{
    HttpRequest request;
    request.url = LatestVersionDocumentAddress();
    request.protocols = SecureOnly;
    request.redirectProtocols = SecureOnly;
    request.connectTimeout = 10s;
    // The 10 s total includes the connect, so a slow connect leaves only the rest of that time for
    // the body.
    request.totalTimeout = 10s;
    request.bodyCap = LatestVersionDocumentCap;
    // Refuse rather than Truncate: a document cut at 64 KiB would not parse as the whole JSON
    // object.
    request.bodyLimit = HttpRequest::BodyLimit::Refuse;
    return request;
}

QString UpdateDownloadAddress() { return ProductWebPage() + QStringLiteral("download/Tavrenk.zip"); }

HttpRequest UpdateDownload(const QString &address)
{
    HttpRequest request;
    request.url = address;
    request.protocols = SecureOnly;
    request.redirectProtocols = SecureOnly;
    // The 60 s are an idle limit: a large download on a slow line may take much longer.
    request.connectTimeout = 60s;
    request.idleMinimumBytesPerSecond = 1;
    request.idleTime = 60s;
    request.totalTimeout = 30min;
    request.bodyCap = UpdateDownloadCap;
    // Refuse rather than Truncate: a release zip cut at 512 MiB would be incomplete.
    request.bodyLimit = HttpRequest::BodyLimit::Refuse;
    return request;
}

}
