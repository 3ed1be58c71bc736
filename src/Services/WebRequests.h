#pragma once

#include "platform/HttpClient.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

// Every web request the program makes, with its limits and hosts, in one place.
namespace WebRequests {

// The public favicon service: "https://" + host + "/ip3/" + site host + ".ico". It learns the host of every
// website the user lists.
inline constexpr char FaviconServiceHost[] = "icons.duckduckgo.com";
// The video site whose pages have their titles looked up through oEmbed, and the host of its endpoint.
QStringList VideoSiteHosts();
inline constexpr char OEmbedHost[] = "www.youtube.com";
// The sibling file browser's web site, which the Folders tab links to ("https://" + host).
inline constexpr char DunmarrowWebHost[] = "dunmarrow.app";

// "https://" + the product's web host + "/".
QString ProductWebPage();
// Pages of the product's web host, opened in the browser.
QString ReleaseNotesPage();
QString FeedbackPage();

// Updates: the latest-version document (10 s in all, 64 KiB at most, https only, also on redirects).
inline constexpr qint64 LatestVersionDocumentCap = 64 * 1024;
QString LatestVersionDocumentAddress();
HttpRequest LatestVersionDocument();
// Updates: the release zip. Idle for 60 s (connecting, or under 1 byte/s) ends it, or 30 min in all; 512 MiB.
inline constexpr qint64 UpdateDownloadCap = qint64(512) * 1024 * 1024;
QString UpdateDownloadAddress();
HttpRequest UpdateDownload(const QString &address);

// "Tavrenk/1.0 (macOS; +<product web page>)".
QByteArray UserAgent();

// Site icons: the home page, read for its declared icon. Its first 512 KiB count; 20 s in all (10 s for the
// headers and 10 s for the body).
inline constexpr qint64 IconHomePageCap = 524288;
HttpRequest IconHomePage(const QString &url);
// Site icons: one candidate image. A body over 4 MiB is refused.
inline constexpr qint64 IconCandidateCap = 4 * 1024 * 1024;
HttpRequest IconCandidate(const QString &url);
// Page titles: idle for 8 s (under 1 byte/s) or 30 s in all ends the lookup; the first 2 MiB count.
inline constexpr qint64 PageTitleCap = 2 * 1024 * 1024;
HttpRequest PageTitle(const QString &url, const QByteArray &accept);

}
