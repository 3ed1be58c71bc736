/*
 * Checks PageTitleService in two parts. First the pure helpers: ParseHtml prefers a meta og:title
 * over <title>, decodes character references once, trims, and cuts to 60 UTF-16 units with an
 * ellipsis; ParseOEmbedTitle reads a JSON title; YouTubeOEmbed builds an oEmbed address for the
 * video site's hosts; DecodeBody turns bytes into text. Then Fetch against a local TestWebServer:
 * the callback must come exactly once, on the main thread, after a request with the expected host,
 * target and headers.
 */
#include "TempHome.h"
#include "TestWebServer.h"
#include "WaitUntil.h"

#include "Services/PageTitleService.h"
#include "TavrenkBuildInfo.h"
#include "platform/MainThread.h"
#include "platform/NetworkPool.h"

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;
using Route = TestWebServer::Route;

namespace {

// The one character appended after a title that was cut.
const QString Ellipsis = QString(QChar(0x2026));

TEST(PageTitleParseTest, HtmlAndClean)
{
    // Cuts keep the first 60 units, drop trailing whitespace and a half surrogate pair, then add
    // the ellipsis. 59 a's, a space and "bc" give 59 a's and the ellipsis; 59 a's then the
    // two-unit emoji give the same, since unit 60 is half the emoji; 58 a's and the emoji fill
    // exactly 60 and keep it.
    const QString sixty(60, u'a');
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80"); // two UTF-16 units
    // An og:title with empty content falls back to <title>, but one that cleans down to blank
    // gives no title at all. In the multi-line case the ends are trimmed and the \r and \n in the
    // middle each become a space, hence two spaces. Unknown names, an unterminated reference and
    // numbers that are no character stay as written.
    const struct
    {
        const char *name;
        QString html;
        std::optional<QString> title;
    } cases[] = {
        { "og before title", R"(<title>Plain</title><meta property="og:title" content="Open Graph">)",
          QStringLiteral("Open Graph") },
        { "content before property", R"(<META CONTENT='Reversed' PROPERTY='og:title'><title>Plain</title>)",
          QStringLiteral("Reversed") },
        { "empty og content uses the title", R"(<meta property="og:title" content=""><title>Plain</title>)",
          QStringLiteral("Plain") },
        { "blank og content is final", R"(<meta property="og:title" content="&#32;"><title>Plain</title>)",
          std::nullopt },
        { "multi-line title", "<title>\n  First\r\nSecond  \n</title>", QStringLiteral("First  Second") },
        { "title with attributes", R"(<title data-x="1">Attr</title>)", QStringLiteral("Attr") },
        { "no title", "<html><body>nothing</body></html>", std::nullopt },
        { "apostrophe cuts a double-quoted value", R"(<meta property="og:title" content="Rock'n'Roll">)",
          QStringLiteral("Rock") },
        { "ampersand", "<title>Fish &amp; Chips</title>", QStringLiteral("Fish & Chips") },
        { "numeric references", "<title>caf&#233; caf&#xE9; caf&#XE9;</title>", QString::fromUtf8("café café café") },
        { "one pass only", "<title>&amp;lt;</title>", QStringLiteral("&lt;") },
        { "non-breaking spaces trimmed", "<title>&nbsp;X&nbsp;</title>", QStringLiteral("X") },
        { "apos and an unknown name", "<title>it&apos;s &bogus; &amp</title>", QStringLiteral("it's &bogus; &amp") },
        { "references that are no character", "<title>&#0; &#xD800; &#x110000; &#x100000041;</title>",
          QStringLiteral("&#0; &#xD800; &#x110000; &#x100000041;") },
        { "tabs stay", "<title>a\tb</title>", QStringLiteral("a\tb") },
        { "60 units unchanged", "<title>" + sixty + "</title>", sixty },
        { "61 units cut", "<title>" + QString(59, u'a') + " bc</title>", QString(59, u'a') + Ellipsis },
        { "61 units cut at a letter", "<title>" + sixty + "b</title>", sixty + Ellipsis },
        { "emoji straddling unit 60", "<title>" + QString(59, u'a') + emoji + "z</title>",
          QString(59, u'a') + Ellipsis },
        { "emoji ending at unit 60", "<title>" + QString(58, u'a') + emoji + "z</title>",
          QString(58, u'a') + emoji + Ellipsis },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Optionals are compared, so no title and an empty title are told apart.
        EXPECT_EQ(PageTitleService::ParseHtml(c.html), c.title);
    }
}

TEST(PageTitleParseTest, OEmbedTitle)
{
    // The title must be a string under the exact key "title", and it is trimmed and decoded. Null,
    // a number, blank text, a differently cased key, a non-object, text after the object and
    // non-JSON all give none.
    const struct
    {
        const char *json;
        std::optional<QString> title;
    } cases[] = {
        { R"({"title":"X"})", QStringLiteral("X") },
        { R"({"author":"A","title":" Fish &amp; Chips "})", QStringLiteral("Fish & Chips") },
        { R"({"title":null})", std::nullopt },
        { R"({"title":5})", std::nullopt },
        { R"({"title":"   "})", std::nullopt },
        { R"({"Title":"X"})", std::nullopt },
        { "[1]", std::nullopt },
        { R"({"title":"X"} junk)", std::nullopt },
        { "not JSON", std::nullopt },
        { "", std::nullopt },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(PageTitleService::ParseOEmbedTitle(QString::fromUtf8(c.json)), c.title);
    }
}

TEST(PageTitleParseTest, VideoSiteAddresses)
{
    // The whole page address goes into the url parameter percent-encoded, é as its two UTF-8
    // bytes, with format=json after it.
    EXPECT_EQ(PageTitleService::YouTubeOEmbed(QString::fromUtf8("https://youtu.be/abc?t=1&x=é")),
              QStringLiteral("https://www.youtube.com/oembed?url=https%3A%2F%2Fyoutu.be%2Fabc%3Ft%3D1%26x%3D%C3%A9"
                             "&format=json"));
    // Host matching ignores case and takes the bare, www and m hosts and the short host. The music
    // host, look-alike domains, addresses without a scheme and plain text give none.
    for (const char *url : { "https://YouTube.com/watch?v=1", "http://WWW.YOUTUBE.COM/watch?v=1",
                             "https://m.youtube.com/watch?v=1", "https://YOUTU.BE/1" }) {
        SCOPED_TRACE(url);
        EXPECT_TRUE(PageTitleService::YouTubeOEmbed(QString::fromLatin1(url)).has_value());
    }
    for (const char *url : { "https://youtube.co/watch", "https://music.youtube.com/x", "https://notyoutube.com/",
                             "youtube.com/watch?v=1", "", "not a url" }) {
        SCOPED_TRACE(url);
        EXPECT_FALSE(PageTitleService::YouTubeOEmbed(QString::fromLatin1(url)).has_value());
    }
}

TEST(PageTitleParseTest, BodyDecoding)
{
    const QByteArray accented = QByteArray("ab") + "\xC3\xA9"; // "abé"
    // The second argument says whether the body was cut at a size cap.
    EXPECT_EQ(PageTitleService::DecodeBody(accented, false), QString::fromUtf8("abé"));
    // A cap in the middle of a character drops that character only.
    EXPECT_EQ(PageTitleService::DecodeBody(accented.left(3), true), QStringLiteral("ab"));
    // Three bytes of a four-byte sequence end the capped body: only "a" is kept.
    EXPECT_EQ(PageTitleService::DecodeBody(QByteArray("a\xF0\x9F\x98", 4), true), QStringLiteral("a"));
    // Without a cap, the same bytes are invalid.
    EXPECT_EQ(PageTitleService::DecodeBody(accented.left(3), false), QString());
    // A bad byte inside the text makes the whole body unusable, cap or not.
    EXPECT_EQ(PageTitleService::DecodeBody(QByteArray("<title>\xFF</title>"), false), QString());
    EXPECT_EQ(PageTitleService::DecodeBody(QByteArray("<title>\xFF</title>"), true), QString());
}

class PageTitleFetchTest : public WebServerTest
{
protected:
    // calls counts callbacks; onMainThread starts true and stays true only if every call ran on
    // the main thread.
    struct Outcome
    {
        int calls = 0;
        bool onMainThread = true;
        std::optional<QString> title;
    };

    std::shared_ptr<Outcome> Fetch(const QString &url)
    {
        // Shared, so the callback's own copy keeps the outcome alive however long after Fetch it
        // runs.
        auto outcome = std::make_shared<Outcome>();
        PageTitleService::Fetch(url, [outcome](std::optional<QString> title) {
            ++outcome->calls;
            outcome->onMainThread = outcome->onMainThread && MainThread::IsCurrent();
            outcome->title = std::move(title);
        });
        return outcome;
    }

    static Route Page(const QByteArray &body, int status = 200)
    {
        Route route;
        route.status = status;
        route.body = body;
        return route;
    }
};

TEST_F(PageTitleFetchTest, SetUpFailuresAnswerAtOnce)
{
    // Empty, unparsable, non-web schemes and an address without a host.
    for (const char *url : { "", "not a url", "ftp://x", "file:///etc/passwd", "https://" }) {
        SCOPED_TRACE(url);
        const auto outcome = Fetch(QString::fromLatin1(url));
        // These fail before any request, and the callback has already run when Fetch returns.
        EXPECT_EQ(outcome->calls, 1);
        EXPECT_FALSE(outcome->title.has_value());
    }
    EXPECT_EQ(server.RequestCount(), 0);
}

TEST_F(PageTitleFetchTest, PagesAndOEmbed)
{
    // Served with 404, yet the title is still read.
    server.SetRoute("site.test", "/missing", Page("<html><title>Gone Away</title></html>", 404));
    // A body DecodeBody rejects, so no title.
    server.SetRoute("site.test", "/bad", Page("<title>Caf\xE9</title>"));
    // Three MiB of filler after the title; the title near the start must still be found.
    server.SetRoute(
        "site.test", "/large",
        Page("<html><head><title>Big One</title></head><body>" + QByteArray(3 * 1024 * 1024, 'x') + "</body>"));
    // The test server answers for the video site's host too, so the oEmbed request lands here.
    server.SetRoute("www.youtube.com", "/oembed", Page(R"({"title":"A Video","type":"video"})"));
    // The exact User-Agent every request must carry.
    const QByteArray userAgent = "Tavrenk/1.0 (macOS; +https://" + QByteArray(TavrenkBuildInfo::WebHost) + "/)";

    const struct
    {
        const char *url;
        std::optional<QString> title;
        QByteArray host;
        QByteArray target;
        QByteArray accept;
    } cases[] = {
        { "https://site.test/missing", QStringLiteral("Gone Away"), "site.test", "/missing", "text/html" },
        { "https://site.test/bad", std::nullopt, "site.test", "/bad", "text/html" },
        { "https://site.test/large", QStringLiteral("Big One"), "site.test", "/large", "text/html" },
        { "https://YouTu.be/abc?t=1", QStringLiteral("A Video"), "www.youtube.com",
          "/oembed?url=https%3A%2F%2FYouTu.be%2Fabc%3Ft%3D1&format=json", "application/json" },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        const int before = server.RequestCount();
        const auto outcome = Fetch(QString::fromLatin1(c.url));
        // Valid addresses never answer inside Fetch; the result comes later through the main
        // thread.
        EXPECT_EQ(outcome->calls, 0); // later, never inside Fetch
        ASSERT_TRUE(WaitUntil([&] { return outcome->calls > 0; }, 30s));
        EXPECT_EQ(outcome->title, c.title);
        EXPECT_TRUE(outcome->onMainThread);
        ASSERT_EQ(server.RequestCount(), before + 1);
        const TestWebServer::Request request = server.Requests().last();
        EXPECT_EQ(request.host, c.host);
        // The short host's capitals stay as given inside the encoded parameter.
        EXPECT_EQ(request.target, c.target);
        EXPECT_EQ(request.headers.value("accept"), c.accept);
        EXPECT_EQ(request.headers.value("user-agent"), userAgent);
        EXPECT_FALSE(request.headers.value("accept-encoding").isEmpty());
        // Anything else the lookup posted would run before this marker.
        ASSERT_TRUE(NetworkPool::WaitForIdleForTesting(10s));
        bool drained = false;
        MainThread::Post([&drained] { drained = true; });
        ASSERT_TRUE(WaitUntil([&] { return drained; }));
        EXPECT_EQ(outcome->calls, 1);
    }
}

TEST_F(PageTitleFetchTest, ASilentServerGivesNoneAfterTheIdleTimeOut)
{
    Route silent;
    silent.noAnswer = true;
    server.SetRoute("site.test", "/silent", silent);
    const auto outcome = Fetch(QStringLiteral("https://site.test/silent"));
    // The wait allows 40 s for the idle time-out to fire on a server that never answers.
    ASSERT_TRUE(WaitUntil([&] { return outcome->calls > 0; }, 40s));
    EXPECT_EQ(outcome->calls, 1);
    EXPECT_FALSE(outcome->title.has_value());
}

}
