/*
 * Tests the favicon lookup: how URLs map to host keys, which images are accepted, how transparent
 * corners are detected, and the search that a first request starts against a local test web
 * server. A search fetches the host's home page over HTTPS. It then tries a large enough declared
 * icon, /apple-touch-icon.png, /favicon.ico and finally a fallback icon service. The result is
 * written to "<host>@3.png" in the favicons folder. For() returns nothing while a search is
 * pending and the image afterwards, so tests wait on IsIdleForTesting or on the Urls panel
 * version. Cases that loop reset both the server's request log and the service's memory before
 * each run.
 */
#include "TempHome.h"
#include "TestImages.h"
#include "TestWebServer.h"
#include "WaitUntil.h"

#include "Services/FaviconService.h"
#include "Services/PanelData.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using Route = TestWebServer::Route;

namespace {

// Only the body is set; every other Route field keeps its default, so the route answers at once
// with no redirect.
Route Serve(const QByteArray &body)
{
    Route route;
    route.body = body;
    return route;
}

// Alpha 0 makes every corner transparent. At 32x32 the image is above the 16-pixel minimum, so the
// search accepts it and stops there.
QByteArray TransparentPng(QColor color = Qt::green) { return TestImages::Png(TestImages::Filled(32, 32, color, 0)); }
QByteArray OpaquePng(QColor color) { return TestImages::Png(TestImages::Filled(32, 32, color)); }

class FaviconServiceTest : public WebServerTest
{
protected:
    // Folder that holds the stored icons, under the temporary home's data directory; tests build
    // cache file names from it.
    QString Favicons() const { return home.Data() + QStringLiteral("/Tavrenk/favicons/"); }

    // Asks for the icon and waits until the search it started has finished.
    void Search(const QString &url = QStringLiteral("https://site.test/"))
    {
        // The first call only starts the search, so it must report no icon yet; the 30 s wait
        // covers routes that delay their reply.
        EXPECT_FALSE(FaviconService::For(url).has_value());
        ASSERT_TRUE(WaitUntil([] { return FaviconService::IsIdleForTesting(); }, 30s));
    }

    // One entry per request in arrival order, host followed by target, so tests can compare the
    // exact fetch sequence, e.g. { "site.test/", "site.test/apple-touch-icon.png" }.
    QList<QByteArray> Targets() const
    {
        QList<QByteArray> targets;
        for (const TestWebServer::Request &request : server.Requests())
            targets << request.host + request.target;
        return targets;
    }

    // A null image means no icon was written for site.test.
    QImage Stored() const { return QImage(Favicons() + QStringLiteral("site.test@3.png")); }
};

// The key is the lowercased host without port or path. IPv6 colons become underscores
// ("[2001:db8::1]" gives "2001_db8__1") and non-ASCII hosts become punycode. Input with no scheme,
// a non-web scheme, a scoped IPv6 address or nothing at all gives nullopt.
TEST(FaviconServiceKeyTest, HostOf)
{
    const struct
    {
        const char *url;
        std::optional<QString> key;
    } cases[] = {
        { "https://Example.COM:8443/a?b", QStringLiteral("example.com") },
        { "http://example.com/x", QStringLiteral("example.com") },
        { "https://example.com:444", QStringLiteral("example.com") },
        { "http://[2001:db8::1]:80/", QStringLiteral("2001_db8__1") },
        { "https://bücher.example/", QStringLiteral("xn--bcher-kva.example") },
        { "https://127.0.0.1/", QStringLiteral("127.0.0.1") },
        { "not a url", std::nullopt },
        { "example.com", std::nullopt },
        { "mailto:x@y.z", std::nullopt },
        { "file:///tmp/x", std::nullopt },
        { "http://[fe80::1%25eth0]/", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(FaviconService::HostOf(QString::fromUtf8(c.url)), c.key);
    }
    // Three 63-letter labels and one of 10, joined by three dots, make a 202-character host; no
    // label exceeds 63, yet HostOf still returns nothing.
    const QString longHost = QStringLiteral("https://") + QString(63, u'a') + QLatin1Char('.') + QString(63, u'b')
        + QLatin1Char('.') + QString(63, u'c') + QLatin1Char('.') + QString(10, u'd') + QLatin1Char('/');
    EXPECT_FALSE(FaviconService::HostOf(longHost).has_value());
}

TEST(FaviconServiceImageTest, SmallestImageAndTransparentCorner)
{
    // Images under 16 pixels in either dimension are refused (15x16 and 16x15 fail, 16x16 passes),
    // as are a PNG that declares 100000x100000 and an SVG.
    EXPECT_FALSE(FaviconService::DecodeToPng(TestImages::Png(TestImages::Filled(1, 1, Qt::red))).has_value());
    EXPECT_FALSE(FaviconService::DecodeToPng(TestImages::Png(TestImages::Filled(15, 16, Qt::red))).has_value());
    EXPECT_FALSE(FaviconService::DecodeToPng(TestImages::Png(TestImages::Filled(16, 15, Qt::red))).has_value());
    EXPECT_TRUE(FaviconService::DecodeToPng(TestImages::Png(TestImages::Filled(16, 16, Qt::red))).has_value());
    EXPECT_FALSE(FaviconService::DecodeToPng(TestImages::PngDeclaring(100000, 100000)).has_value());
    EXPECT_FALSE(FaviconService::DecodeToPng("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"32\" height=\"32\"/>")
                     .has_value());

    // The threshold lies between alpha 242 (transparent) and 243 (not). A fully transparent centre
    // does not count, while a bottom-right corner at alpha 10 does. A fully transparent image only
    // 1 pixel wide reports false.
    const struct
    {
        const char *name;
        QImage image;
        bool transparent;
    } cases[] = {
        { "alpha 242", TestImages::Filled(16, 16, Qt::red, 242), true },
        { "alpha 243", TestImages::Filled(16, 16, Qt::red, 243), false },
        { "no alpha channel", TestImages::Filled(16, 16, Qt::red), false },
        { "1 pixel wide", TestImages::Filled(1, 16, Qt::red, 0), false },
        { "alpha in the middle only",
          [] {
              QImage image = TestImages::Filled(16, 16, Qt::red, 255);
              image.setPixelColor(8, 8, QColor(0, 0, 0, 0));
              return image;
          }(),
          false },
        { "bottom-right corner",
          [] {
              QImage image = TestImages::Filled(16, 16, Qt::red, 255);
              image.setPixelColor(15, 15, QColor(0, 0, 0, 10));
              return image;
          }(),
          true },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FaviconService::HasTransparentCorner(TestImages::Png(c.image)), c.transparent);
    }
}

// The second request is the first icon candidate. Per these cases, icon,
// apple-touch-icon(-precomposed) and mask-icon links qualify, and the first number in sizes is the
// size. Apple-touch links without sizes or with "any" count as 180, other icons as 16. Only a size
// of 48 or more is tried before /apple-touch-icon.png. The largest link wins, with ties going to
// the earlier one. data-href is read before href, unquoted attributes are ignored, and a value
// ends at either quote character.
TEST_F(FaviconServiceTest, TheDeclaredIconDecidesTheFirstCandidate)
{
    const struct
    {
        const char *name;
        QByteArray links;
        QByteArray firstCandidate;
    } cases[] = {
        { "only the first number counts", R"(<link rel="icon" sizes="32x32 192x192" href="/a.png">)",
          "site.test/apple-touch-icon.png" },
        { "apple-touch without sizes is 180", R"(<LINK REL="apple-touch-icon" HREF="/touch.png">)",
          "site.test/touch.png" },
        { "sizes any keeps 16", R"(<link rel="icon" sizes="any" href="/any.png">)", "site.test/apple-touch-icon.png" },
        { "sizes any keeps 180 for apple-touch",
          R"(<link rel="apple-touch-icon-precomposed" sizes="any" href="/t.png">)", "site.test/t.png" },
        { "the first of two equal sizes",
          R"(<link rel="icon" sizes="192x192" href="/first.png"><link rel="icon" sizes="192x192" href="/second.png">)",
          "site.test/first.png" },
        { "a larger later size wins",
          R"(<link rel="icon" sizes="64x64" href="/small.png"><link rel="icon" sizes="128x128" href="/large.png">)",
          "site.test/large.png" },
        { "mask-icon qualifies", R"(<link rel="mask-icon" sizes="64x64" href="/mask.png">)", "site.test/mask.png" },
        { "rel missing", R"(<link sizes="192x192" href="/norel.png">)", "site.test/apple-touch-icon.png" },
        { "href empty", R"(<link rel="icon" sizes="192x192" href="">)", "site.test/apple-touch-icon.png" },
        { "unquoted attributes", R"(<link rel=icon sizes=192x192 href=/unquoted.png>)",
          "site.test/apple-touch-icon.png" },
        { "data-href before href", R"(<link rel="icon" sizes="192x192" data-href="/data.png" href="/real.png">)",
          "site.test/data.png" },
        { "a size beyond 32 bits keeps the default", R"(<link rel="icon" sizes="99999999999" href="/huge.png">)",
          "site.test/apple-touch-icon.png" },
        { "exactly 48 is used", R"(<link rel="icon" sizes="48x48" href="/48.png">)", "site.test/48.png" },
        { "47 is not", R"(<link rel="icon" sizes="47x47" href="/47.png">)", "site.test/apple-touch-icon.png" },
        { "a value ends at either quote", R"(<link rel="icon" sizes="64" href="/it's.png">)", "site.test/it" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.Reset();
        // Without this reset, site.test would already count as searched and later cases would make
        // no requests at all.
        FaviconService::ResetForTesting();
        server.SetRoute("site.test", "/", Serve("<html><head>" + c.links + "</head></html>"));
        Search();
        const QList<QByteArray> targets = Targets();
        // No icon routes exist here, so the search goes on through the fallbacks; only the first
        // two requests are compared.
        ASSERT_GE(targets.size(), 2);
        EXPECT_EQ(targets[0], "site.test/");
        EXPECT_EQ(targets[1], c.firstCandidate);
    }
}

// The search starts at the root of the given host whatever its port or path
// ("site.test:8080/some/page" gives "site.test/"). A relative href is resolved against the page
// after the redirect: "img/i.png" on other.test/start/index.html becomes
// other.test/start/img/i.png. The icon is still stored under the site.test key.
TEST_F(FaviconServiceTest, RelativeIconOfARedirectedHomePageIsOnTheFinalHost)
{
    Route redirect;
    redirect.redirectTo = "https://other.test/start/index.html";
    server.SetRoute("site.test", "/", redirect);
    server.SetRoute("other.test", "/start/index.html", Serve(R"(<link rel="icon" sizes="64x64" href="img/i.png">)"));
    server.SetRoute("other.test", "/start/img/i.png", Serve(TransparentPng()));
    Search(QStringLiteral("http://site.test:8080/some/page"));
    EXPECT_EQ(Targets(),
              (QList<QByteArray> { "site.test/", "other.test/start/index.html", "other.test/start/img/i.png" }));
    EXPECT_FALSE(Stored().isNull());
}

// data:, file: and ftp: hrefs are never requested. The search moves straight to
// /apple-touch-icon.png, and because that image is transparent it ends there.
TEST_F(FaviconServiceTest, UnfetchableDeclaredAddressesFallThrough)
{
    const QByteArray hrefs[]
        = { "data:image/png;base64,iVBORw0KGgo=", "file:///etc/hostname", "ftp://site.test/icon.png" };
    for (const QByteArray &href : hrefs) {
        SCOPED_TRACE(href.toStdString());
        server.Reset();
        FaviconService::ResetForTesting();
        // Removing the file from the previous case keeps it from answering for this one.
        QFile::remove(Favicons() + QStringLiteral("site.test@3.png"));
        server.SetRoute("site.test", "/", Serve(R"(<link rel="icon" sizes="64x64" href=")" + href + "\">"));
        server.SetRoute("site.test", "/apple-touch-icon.png", Serve(TransparentPng()));
        Search();
        EXPECT_EQ(Targets(), (QList<QByteArray> { "site.test/", "site.test/apple-touch-icon.png" }));
    }
}

// The declared icon is opaque, so the search goes on. /apple-touch-icon.png has no route and is
// requested once. The transparent image inside the ICO, as a PNG or a BMP entry, is stored, and
// the fallback service is never asked.
TEST_F(FaviconServiceTest, ATransparentCornerBeatsAnEarlierOpaqueIcon)
{
    const QImage transparent = TestImages::Filled(24, 24, Qt::blue, 0);
    const struct
    {
        const char *name;
        QByteArray ico;
    } cases[] = {
        { "png in ico", TestImages::IcoOfPngs({ transparent }) },
        { "bmp in ico", TestImages::IcoOfBmp(transparent) },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        server.Reset();
        FaviconService::ResetForTesting();
        QFile::remove(Favicons() + QStringLiteral("site.test@3.png"));
        server.SetRoute("site.test", "/", Serve(R"(<link rel="icon" sizes="64x64" href="/declared.png">)"));
        server.SetRoute("site.test", "/declared.png", Serve(OpaquePng(Qt::red)));
        server.SetRoute("site.test", "/favicon.ico", Serve(c.ico));
        Search();
        const QImage stored = Stored();
        // 24x24 rather than 32x32 shows that the ICO's image was stored, not the declared one.
        ASSERT_EQ(stored.size(), QSize(24, 24));
        EXPECT_EQ(qAlpha(stored.pixel(0, 0)), 0);
        EXPECT_EQ(QColor(stored.pixel(5, 5)), QColor(Qt::blue));
        EXPECT_EQ(server.RequestCount("icons.duckduckgo.com", "/ip3/site.test.ico"), 0);
        EXPECT_EQ(server.RequestCount("site.test", "/apple-touch-icon.png"), 1);
    }
}

// When no candidate has a transparent corner, every source including the fallback service is
// fetched, and the first valid image (the declared red one) is kept.
TEST_F(FaviconServiceTest, AmongOpaqueIconsTheFirstIsStored)
{
    server.SetRoute("site.test", "/", Serve(R"(<link rel="icon" sizes="64x64" href="/declared.png">)"));
    server.SetRoute("site.test", "/declared.png", Serve(OpaquePng(Qt::red)));
    server.SetRoute("site.test", "/apple-touch-icon.png", Serve(OpaquePng(Qt::green)));
    server.SetRoute("site.test", "/favicon.ico",
                    Serve(TestImages::IcoOfPngs({ TestImages::Filled(32, 32, Qt::blue) })));
    server.SetRoute("icons.duckduckgo.com", "/ip3/site.test.ico", Serve(OpaquePng(Qt::yellow)));
    Search();
    EXPECT_EQ(server.RequestCount("icons.duckduckgo.com", "/ip3/site.test.ico"), 1);
    EXPECT_EQ(QColor(Stored().pixel(5, 5)), QColor(Qt::red));
}

TEST_F(FaviconServiceTest, TooSmallImagesAreSkipped)
{
    // Both transparent images are too small, so only the 16x16 opaque fallback image qualifies and
    // is stored.
    server.SetRoute("site.test", "/apple-touch-icon.png", Serve(TestImages::Png(TestImages::Filled(1, 1, Qt::red, 0))));
    server.SetRoute("site.test", "/favicon.ico", Serve(TestImages::Png(TestImages::Filled(15, 16, Qt::red, 0))));
    server.SetRoute("icons.duckduckgo.com", "/ip3/site.test.ico",
                    Serve(TestImages::Png(TestImages::Filled(16, 16, Qt::green))));
    Search();
    EXPECT_EQ(Stored().size(), QSize(16, 16));
}

TEST_F(FaviconServiceTest, TheFallbackServiceIsAskedLast)
{
    server.SetRoute("icons.duckduckgo.com", "/ip3/site.test.ico", Serve(TransparentPng()));
    // Mixed case, port 81 and plain http still produce lowercase "site.test" targets, and every
    // request below is made over HTTPS.
    Search(QStringLiteral("http://Site.Test:81/x"));
    EXPECT_EQ(Targets(),
              (QList<QByteArray> { "site.test/", "site.test/apple-touch-icon.png", "site.test/favicon.ico",
                                   "icons.duckduckgo.com/ip3/site.test.ico" }));
    // Nothing names the program to the sites or the service: no User-Agent.
    for (const TestWebServer::Request &request : server.Requests()) {
        EXPECT_TRUE(request.secure) << request.target.toStdString();
        EXPECT_FALSE(request.headers.contains("user-agent")) << request.target.toStdString();
    }
    EXPECT_FALSE(Stored().isNull());
}

// Icon files of the same host with other names are deleted once the new file is written; another
// host's file stays. Success bumps the Urls panel version, which is what the wait watches for.
TEST_F(FaviconServiceTest, AStoredIconIsReadOnceAndKeptInMemory)
{
    ASSERT_TRUE(QDir().mkpath(Favicons()));
    for (const char *old : { "site.test.png", "site.test@2.png", "other.test.png" }) {
        QFile file(Favicons() + QLatin1String(old));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("old");
    }
    server.SetRoute("site.test", "/apple-touch-icon.png", Serve(TransparentPng()));
    const int before = PanelData::VersionOf(PanelSectionKind::Urls);
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    ASSERT_TRUE(WaitUntil([&] { return PanelData::VersionOf(PanelSectionKind::Urls) != before; }));

    EXPECT_TRUE(QFileInfo::exists(Favicons() + QStringLiteral("site.test@3.png")));
    EXPECT_FALSE(QFileInfo::exists(Favicons() + QStringLiteral("site.test.png")));
    EXPECT_FALSE(QFileInfo::exists(Favicons() + QStringLiteral("site.test@2.png")));
    EXPECT_TRUE(QFileInfo::exists(Favicons() + QStringLiteral("other.test.png")));

    // Another scheme, case and port map to the same key. After the file is deleted, the icon still
    // comes from memory and the home page was fetched only once.
    const std::optional<QImage> icon = FaviconService::For(QStringLiteral("http://SITE.test:8080/elsewhere"));
    ASSERT_TRUE(icon.has_value());
    EXPECT_EQ(icon->size(), QSize(32, 32));
    ASSERT_TRUE(QFile::remove(Favicons() + QStringLiteral("site.test@3.png")));
    EXPECT_TRUE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    EXPECT_EQ(server.RequestCount("site.test", "/"), 1);
}

// A search that finds nothing makes four requests: the home page, the two well-known paths and the
// fallback service. Afterwards For returns nothing with no new requests, no panel change and no
// file. Only ResetForTesting allows a second search, which fetches the home page again.
TEST_F(FaviconServiceTest, ASiteWithoutIconIsNotSearchedAgainThisRun)
{
    const int before = PanelData::VersionOf(PanelSectionKind::Urls);
    Search();
    const int requests = server.RequestCount();
    EXPECT_EQ(requests, 4);
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    EXPECT_TRUE(FaviconService::IsIdleForTesting());
    EXPECT_EQ(server.RequestCount(), requests);
    EXPECT_EQ(PanelData::VersionOf(PanelSectionKind::Urls), before);
    EXPECT_FALSE(QFileInfo::exists(Favicons() + QStringLiteral("site.test@3.png")));

    FaviconService::ResetForTesting();
    server.SetRoute("site.test", "/favicon.ico", Serve(TransparentPng()));
    Search();
    EXPECT_EQ(server.RequestCount("site.test", "/"), 2);
    EXPECT_TRUE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
}

// The home page is delayed by 300 ms, so the second call for site.test arrives while the first
// search is still running and starts none. other.test is searched independently.
TEST_F(FaviconServiceTest, OneSearchPerHostAtATime)
{
    Route slow;
    slow.body = "<html></html>";
    slow.delayBeforeHeaders = 300ms;
    server.SetRoute("site.test", "/", slow);
    server.SetRoute("site.test", "/apple-touch-icon.png", Serve(TransparentPng()));
    server.SetRoute("other.test", "/apple-touch-icon.png", Serve(TransparentPng()));
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    EXPECT_FALSE(FaviconService::For(QStringLiteral("http://site.test/other")).has_value());
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://other.test/")).has_value());
    ASSERT_TRUE(WaitUntil([] { return FaviconService::IsIdleForTesting(); }, 30s));
    EXPECT_EQ(server.RequestCount("site.test", "/"), 1);
    EXPECT_EQ(server.RequestCount("other.test", "/"), 1);
    EXPECT_TRUE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    EXPECT_TRUE(FaviconService::For(QStringLiteral("https://other.test/")).has_value());
}

TEST_F(FaviconServiceTest, AnIconThatCannotBeWrittenIsKeptInMemory)
{
    ASSERT_TRUE(QDir().mkpath(home.Data() + QStringLiteral("/Tavrenk")));
    // A regular file in place of the favicons folder makes writing the icon fail.
    QFile blocker(home.Data() + QStringLiteral("/Tavrenk/favicons"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    server.SetRoute("site.test", "/apple-touch-icon.png", Serve(TransparentPng()));

    const int before = PanelData::VersionOf(PanelSectionKind::Urls);
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    ASSERT_TRUE(WaitUntil([&] { return PanelData::VersionOf(PanelSectionKind::Urls) != before; }));
    const int requests = server.RequestCount();
    // The icon found is kept in memory, so repeated calls return it without a new search.
    for (int i = 0; i < 3; ++i) {
        const std::optional<QImage> icon = FaviconService::For(QStringLiteral("https://site.test/"));
        ASSERT_TRUE(icon.has_value());
        EXPECT_EQ(icon->size(), QSize(32, 32));
    }
    EXPECT_TRUE(FaviconService::IsIdleForTesting());
    EXPECT_EQ(server.RequestCount(), requests);
}

// The cache holds only the first 40 bytes of a PNG. The first call deletes it and returns nothing,
// and no search follows in this run (zero requests). Only after ResetForTesting does a search
// store a new icon.
TEST_F(FaviconServiceTest, ACorruptCacheFileIsDeletedAndReplacedNextRun)
{
    ASSERT_TRUE(QDir().mkpath(Favicons()));
    const QString path = Favicons() + QStringLiteral("site.test@3.png");
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(TransparentPng().left(40));
    }
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    EXPECT_TRUE(FaviconService::IsIdleForTesting());
    EXPECT_EQ(server.RequestCount(), 0);

    FaviconService::ResetForTesting();
    server.SetRoute("site.test", "/apple-touch-icon.png", Serve(TransparentPng()));
    Search();
    EXPECT_TRUE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
}

TEST_F(FaviconServiceTest, BodyLimits)
{
    Route huge;
    // A 50 MiB body sent without a length must be cut off by the client; the favicon.ico that
    // declares 100000x100000 is refused, so nothing is stored.
    huge.streamSize = 50LL * 1024 * 1024;
    huge.declareLength = false;
    server.SetRoute("site.test", "/apple-touch-icon.png", huge);
    server.SetRoute("site.test", "/favicon.ico", Serve(TestImages::PngDeclaring(100000, 100000)));
    Search();
    EXPECT_TRUE(FaviconService::IsIdleForTesting());
    EXPECT_FALSE(FaviconService::For(QStringLiteral("https://site.test/")).has_value());
    // The client stopped reading at the cap: what was sent is the cap plus what the sockets buffered.
    EXPECT_LT(server.BytesSent("site.test", "/apple-touch-icon.png"), 24LL * 1024 * 1024);

    // A long home page is cut at 512 KiB; a link in its head still counts.
    server.Reset();
    FaviconService::ResetForTesting();
    // The first link begins 50 KiB into the page, inside the cut. The second begins after about
    // 650 KiB, beyond it, so only /deep.png is tried; it is transparent, so the search ends there.
    const QByteArray longPage = QByteArray(50 * 1024, ' ') + R"(<link rel="icon" sizes="64" href="/deep.png">)"
        + QByteArray(600 * 1024, 'x') + R"(<link rel="icon" sizes="96" href="/late.png">)";
    server.SetRoute("site.test", "/", Serve(longPage));
    server.SetRoute("site.test", "/deep.png", Serve(TransparentPng()));
    Search();
    EXPECT_EQ(Targets(), (QList<QByteArray> { "site.test/", "site.test/deep.png" }));
}

}
