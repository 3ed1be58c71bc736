#include "TempHome.h"
#include "TestWebServer.h"
#include "WaitUntil.h"

#include "platform/HttpClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <thread>

using namespace std::chrono_literals;
using Route = TestWebServer::Route;

namespace {

class HttpClientTest : public WebServerTest
{
protected:
    static HttpRequest Request(const QString &url)
    {
        HttpRequest request;
        request.url = url;
        request.protocols = "http,https";
        request.redirectProtocols = "https";
        request.connectTimeout = 5s;
        request.totalTimeout = 20s;
        request.bodyCap = 1 << 20;
        request.bodyLimit = HttpRequest::BodyLimit::Refuse;
        return request;
    }
};

Route Body(const QByteArray &body, bool declareLength = true)
{
    Route route;
    route.body = body;
    route.declareLength = declareLength;
    return route;
}

Route RedirectTo(const QByteArray &location)
{
    Route route;
    route.redirectTo = location;
    return route;
}

TEST_F(HttpClientTest, BodyCapsAndRedirectRules)
{
    const QByteArray thousand(1000, 'a');
    server.SetRoute("site.test", "/big", Body(thousand));
    server.SetRoute("site.test", "/big-undeclared", Body(thousand, false));
    Route packed = Body(qCompress(QByteArray(10000, 'z')).mid(4)); // a zlib stream
    packed.headers = { { "Content-Encoding", "deflate" } };
    server.SetRoute("site.test", "/packed", packed);
    server.SetRoute("site.test", "/down", RedirectTo("http://plain.test/page"));
    server.SetRoute("plain.test", "/page", Body("plain"));
    server.SetRoute("site.test", "/one", RedirectTo("https://other.test/two"));
    server.SetRoute("other.test", "/two", RedirectTo("/three?x=1"));
    server.SetRoute("other.test", "/three", Body("end"));
    server.SetRoute("plain.test", "/x", Body("x"));
    server.SetRoute("site.test", "/x", Body("x"));

    const auto truncate = [](qint64 cap) {
        return [cap](HttpRequest &r) {
            r.bodyCap = cap;
            r.bodyLimit = HttpRequest::BodyLimit::Truncate;
        };
    };
    const auto refuse = [](qint64 cap) { return [cap](HttpRequest &r) { r.bodyCap = cap; }; };
    const auto unchanged = [](HttpRequest &) {};
    using Error = HttpResponse::Error;
    struct Case
    {
        const char *name;
        QString url;
        std::function<void(HttpRequest &)> adjust;
        Error error;
        long status;
        QByteArray body;
        bool truncated;
        QString effectiveUrl;
    };
    // clang-format off
    const Case cases[] = {
        { "truncate keeps exactly the first N bytes", "https://site.test/big", truncate(100), Error::None, 200,
          thousand.left(100), true, "https://site.test/big" },
        { "truncate without a declared length", "https://site.test/big-undeclared", truncate(100), Error::None, 200,
          thousand.left(100), true, {} },
        { "a body of exactly the cap is whole", "https://site.test/big", truncate(1000), Error::None, 200, thousand,
          false, {} },
        { "refuse fails on a declared length", "https://site.test/big", refuse(100), Error::TooLarge, 200, {}, false,
          {} },
        { "refuse fails on an undeclared length", "https://site.test/big-undeclared", refuse(100), Error::TooLarge,
          200, {}, false, {} },
        { "the cap counts decoded bytes", "https://site.test/packed",
          [](HttpRequest &r) {
              r.bodyCap = 5000;
              r.bodyLimit = HttpRequest::BodyLimit::Truncate;
              r.acceptCompressed = true;
          },
          Error::None, 200, QByteArray(5000, 'z'), true, {} },
        { "https to http is refused under https redirects", "https://site.test/down", unchanged, Error::BadAddress,
          302, {}, false, {} },
        { "https to http is followed under http,https redirects", "https://site.test/down",
          [](HttpRequest &r) { r.redirectProtocols = "http,https"; }, Error::None, 200, "plain", false,
          "http://plain.test/page" },
        { "the address after two redirects is reported", "https://site.test/one", unchanged, Error::None, 200, "end",
          false, "https://other.test/three?x=1" },
        { "an error status is a response, not a failure", "https://site.test/missing", unchanged, Error::None, 404,
          "not found", false, "https://site.test/missing" },
        { "plain http on its own port", "http://plain.test/x", unchanged, Error::None, 200, "x", false,
          "http://plain.test/x" },
        { "https only refuses an http address", "http://plain.test/x", [](HttpRequest &r) { r.protocols = "https"; },
          Error::BadAddress, 0, {}, false, {} },
        { "a user name in the address is never sent", "https://user:secret@site.test/x", unchanged,
          Error::BadAddress, 0, {}, false, {} },
    };
    // clang-format on
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        HttpRequest request = Request(c.url);
        c.adjust(request);
        const HttpResponse response = HttpClient::Get(request);
        EXPECT_EQ(response.error, c.error);
        EXPECT_EQ(response.status, c.status);
        EXPECT_EQ(response.body, c.body);
        EXPECT_EQ(response.truncated, c.truncated);
        if (!c.effectiveUrl.isEmpty()) {
            EXPECT_EQ(response.effectiveUrl, c.effectiveUrl);
        }
    }
    // The refused redirect never reached the http host, and the address with credentials went nowhere.
    EXPECT_EQ(server.RequestCount("plain.test", "/page"), 1);
    EXPECT_EQ(server.RequestCount("site.test", "/x"), 0);
}

TEST_F(HttpClientTest, TimeLimits)
{
    Route drip = Body(QByteArray(200, 'd'));
    drip.dripInterval = 100ms;
    server.SetRoute("site.test", "/drip", drip);
    Route stall = Body(QByteArray(200, 's'));
    stall.stallAfterHeaders = true;
    server.SetRoute("site.test", "/stall", stall);

    // A steady drip passes any idle limit but not the total deadline.
    HttpRequest dripRequest = Request(QStringLiteral("https://site.test/drip"));
    dripRequest.totalTimeout = 1s;
    dripRequest.idleMinimumBytesPerSecond = 1;
    dripRequest.idleTime = 5s;
    EXPECT_EQ(HttpClient::Get(dripRequest).error, HttpResponse::Error::TimedOut);

    // Silence after the headers ends at the idle limit, long before the total deadline.
    HttpRequest stallRequest = Request(QStringLiteral("https://site.test/stall"));
    stallRequest.totalTimeout = 60s;
    stallRequest.idleMinimumBytesPerSecond = 1;
    stallRequest.idleTime = 1s;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(HttpClient::Get(stallRequest).error, HttpResponse::Error::TimedOut);
    EXPECT_LT(std::chrono::steady_clock::now() - started, 30s);
}

// The server closes the connection with most of the promised body unsent: a transfer cut short, whether kept in
// memory or written to a file.
TEST_F(HttpClientTest, AnAnswerCutShortIsInterrupted)
{
    Route cut = Body(QByteArray(1000, 'c'), false);
    cut.headers = { { "Content-Length", "50000" } };
    server.SetRoute("site.test", "/cut", cut);

    const HttpResponse kept = HttpClient::Get(Request(QStringLiteral("https://site.test/cut")));
    EXPECT_EQ(kept.error, HttpResponse::Error::Interrupted);
    EXPECT_TRUE(kept.body.isEmpty());

    const QString file = home.Root() + QStringLiteral("/cut.part");
    const HttpResponse written = HttpClient::Download(Request(QStringLiteral("https://site.test/cut")), file, {});
    EXPECT_EQ(written.error, HttpResponse::Error::Interrupted);
    EXPECT_EQ(written.systemError, 0);
}

TEST_F(HttpClientTest, NothingLeavesTheLocalServer)
{
    server.SetRoute("site.test", "/", Body("home"));
    const char *const refused[] = {
        "https://unmapped.test/", "https://example.com/",    "http://example.com:8080/", "https://93.184.216.34/",
        "https://[2001:db8::1]/", "https://site.test:8443/", "https://localhost/",
    };
    for (const char *url : refused) {
        SCOPED_TRACE(url);
        const HttpResponse response = HttpClient::Get(Request(QString::fromLatin1(url)));
        EXPECT_EQ(response.error, HttpResponse::Error::Connect);
        EXPECT_TRUE(response.body.isEmpty());
    }
    EXPECT_EQ(server.RequestCount(), 0);

    const HttpResponse file = HttpClient::Get(Request(QStringLiteral("file:///etc/hostname")));
    EXPECT_EQ(file.error, HttpResponse::Error::BadAddress);
    EXPECT_TRUE(file.body.isEmpty());

    // A redirect to an unmapped host fails the same way.
    server.SetRoute("site.test", "/away", RedirectTo("https://elsewhere.test/"));
    EXPECT_EQ(HttpClient::Get(Request(QStringLiteral("https://site.test/away"))).error, HttpResponse::Error::Connect);
    EXPECT_EQ(server.RequestCount(), 1);
}

TEST_F(HttpClientTest, AbortEndsAStalledTransferPromptly)
{
    Route silent;
    silent.noAnswer = true;
    server.SetRoute("site.test", "/silent", silent);
    HttpRequest request = Request(QStringLiteral("https://site.test/silent"));
    request.totalTimeout = 120s;

    std::atomic<bool> finished { false };
    HttpResponse response;
    std::thread transfer([&] {
        response = HttpClient::Get(request);
        finished = true;
    });
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == 1; }));
    HttpClient::AbortAll();
    const bool ended = WaitUntil([&] { return finished.load(); }, 5s);
    if (!ended)
        HttpClient::AbortAll();
    transfer.join();
    HttpClient::ClearAbortForTesting();
    EXPECT_TRUE(ended);
    EXPECT_EQ(response.error, HttpResponse::Error::Aborted);

    // A transfer started while aborting fails at once, before any request.
    HttpClient::AbortAll();
    EXPECT_EQ(HttpClient::Get(Request(QStringLiteral("https://site.test/silent"))).error, HttpResponse::Error::Aborted);
    HttpClient::ClearAbortForTesting();
    EXPECT_EQ(server.RequestCount(), 1);
}

}
