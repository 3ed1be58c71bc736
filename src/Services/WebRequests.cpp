#include "Services/WebRequests.h"

#include "TavrenkBuildInfo.h"

namespace WebRequests {

using namespace std::chrono_literals;

namespace {

constexpr char WebProtocols[] = "http,https";
constexpr char SecureOnly[] = "https";

}

QStringList VideoSiteHosts()
{
    return { QStringLiteral("youtube.com"), QStringLiteral("www.youtube.com"), QStringLiteral("m.youtube.com"),
             QStringLiteral("youtu.be") };
}

QString ProductWebPage()
{
    return QStringLiteral("https://") + QString::fromUtf8(TavrenkBuildInfo::WebHost) + QLatin1Char('/');
}

QByteArray UserAgent() { return "Tavrenk/1.0 (macOS; +" + ProductWebPage().toUtf8() + ")"; }

HttpRequest IconHomePage(const QString &url)
{
    HttpRequest request;
    request.url = url;
    request.protocols = WebProtocols;
    request.redirectProtocols = SecureOnly;
    request.connectTimeout = 10s;
    request.totalTimeout = 20s;
    request.bodyCap = IconHomePageCap;
    request.bodyLimit = HttpRequest::BodyLimit::Truncate;
    return request;
}

HttpRequest IconCandidate(const QString &url)
{
    HttpRequest request;
    request.url = url;
    request.protocols = WebProtocols;
    request.redirectProtocols = SecureOnly;
    request.connectTimeout = 10s;
    request.totalTimeout = 10s;
    request.bodyCap = IconCandidateCap;
    request.bodyLimit = HttpRequest::BodyLimit::Refuse;
    return request;
}

HttpRequest PageTitle(const QString &url, const QByteArray &accept)
{
    HttpRequest request;
    request.url = url;
    request.protocols = WebProtocols;
    request.redirectProtocols = WebProtocols;
    request.connectTimeout = 8s;
    request.idleMinimumBytesPerSecond = 1;
    request.idleTime = 8s;
    request.totalTimeout = 30s;
    request.bodyCap = PageTitleCap;
    request.bodyLimit = HttpRequest::BodyLimit::Truncate;
    request.headers = { { "Accept", accept }, { "User-Agent", UserAgent() } };
    request.acceptCompressed = true;
    return request;
}

}
