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

class HttpClientTest : public TempHomeTest
{
protected:
    TestWebServer &server = *TestWebServer::Shared();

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
    struct Case
    {
        const char *name;
        std::function<void(TestWebServer &)> serve;
        std::function<void(HttpRequest &)> adjust;
        QString url;
        HttpResponse::Error error;
        long status;
        QByteArray body;
        bool truncated;
        QString effectiveUrl;
    };
    const Case cases[] = {
        { "truncate keeps exactly the first N bytes", [&](TestWebServer &s) { s.SetRoute("site.test", "/big", Body(thousand)); },
          [](HttpRequest &r) { r.bodyCap = 100; r.bodyLimit = HttpRequest::BodyLimit::Truncate; },
          "https://site.test/big", HttpResponse::Error::None, 200, thousand.left(100), true, "https://site.test/big" },
        { "truncate without a declared length", [&](TestWebServer &s) { s.SetRoute("site.test", "/big", Body(thousand, false)); },
          [](HttpRequest &r) { r.bodyCap = 100; r.bodyLimit = HttpRequest::BodyLimit::Truncate; },
          "https://site.test/big", HttpResponse::Error::None, 200, thousand.left(100), true, "https://site.test/big" },
        { "a body of exactly the cap is whole", [&](TestWebServer &s) { s.SetRoute("site.test", "/big", Body(thousand)); },
          [](HttpRequest &r) { r.bodyCap = 1000; r.bodyLimit = HttpRequest::BodyLimit::Truncate; },
          "https://site.test/big", HttpResponse::Error::None, 200, thousand, false, "https://site.test/big" },
        { "refuse fails on a declared length", [&](TestWebServer &s) { s.SetRoute("site.test", "/big", Body(thousand)); },
          [](HttpRequest &r) { r.bodyCap = 100; },
          "https://site.test/big", HttpResponse::Error::TooLarge, 200, {}, false, {} },
        { "refuse fails on an undeclared length", [&](TestWebServer &s) { s.SetRoute("site.test", "/big", Body(thousand, false)); },
          [](HttpRequest &r) { r.bodyCap = 100; },
          "https://site.test/big", HttpResponse::Error::TooLarge, 200, {}, false, {} },
        { "the cap counts decoded bytes",
          [&](TestWebServer &s) {
              Route route = Body(qCompress(QByteArray(10000, 'z')).mid(4)); // a zlib stream
              route.headers = { { "Content-Encoding", "deflate" } };
              s.SetRoute("site.test", "/packed", route);
          },
          [](HttpRequest &r) { r.bodyCap = 5000; r.bodyLimit = HttpRequest::BodyLimit::Truncate; r.acceptCompressed = true; },
          "https://site.test/packed", HttpResponse::Error::None, 200, QByteArray(5000, 'z'), true, "https://site.test/packed" },
        { "https to http is refused under https redirects",
          [&](TestWebServer &s) {
              s.SetRoute("site.test", "/down", RedirectTo("http://plain.test/page"));
              s.SetRoute("plain.test", "/page", Body("plain"));
          },
          [](HttpRequest &) {}, "https://site.test/down", HttpResponse::Error::BadAddress, 302, {}, false, {} },
        { "https to http is followed under http,https redirects",
          [&](TestWebServer &s) {
              s.SetRoute("site.test", "/down", RedirectTo("http://plain.test/page"));
              s.SetRoute("plain.test", "/page", Body("plain"));
          },
          [](HttpRequest &r) { r.redirectProtocols = "http,https"; },
          "https://site.test/down", HttpResponse::Error::None, 200, "plain", false, "http://plain.test/page" },
        { "the address after two redirects is reported",
          [&](TestWebServer &s) {
              s.SetRoute("site.test", "/one", RedirectTo("https://other.test/two"));
              s.SetRoute("other.test", "/two", RedirectTo("/three?x=1"));
              s.SetRoute("other.test", "/three", Body("end"));
          },
          [](HttpRequest &) {}, "https://site.test/one", HttpResponse::Error::None, 200, "end", false,
          "https://other.test/three?x=1" },
        { "an error status is a response, not a failure", [&](TestWebServer &) {}, [](HttpRequest &) {},
          "https://site.test/missing", HttpResponse::Error::None, 404, "not found", false, "https://site.test/missing" },
        { "plain http on its own port", [&](TestWebServer &s) { s.SetRoute("plain.test", "/x", Body("x")); },
          [](HttpRequest &) {}, "http://plain.test/x", HttpResponse::Error::None, 200, "x", false, "http://plain.test/x" },
        { "https only refuses an http address", [&](TestWebServer &s) { s.SetRoute("plain.test", "/x", Body("x")); },
          [](HttpRequest &r) { r.protocols = "https"; }, "http://plain.test/x", HttpResponse::Error::BadAddress, 0, {},
          false, {} },
        { "a user name in the address is never sent", [&](TestWebServer &s) { s.SetRoute("site.test", "/x", Body("x")); },
          [](HttpRequest &) {}, "https://user:secret@site.test/x", HttpResponse::Error::BadAddress, 0, {}, false, {} },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        server.Reset();
        c.serve(server);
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
    // The refused redirect target was never asked.
    EXPECT_EQ(server.RequestCount("plain.test", "/x"), 0);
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

TEST_F(HttpClientTest, NothingLeavesTheLocalServer)
{
    server.SetRoute("site.test", "/", Body("home"));
    const char *const refused[] = {
        "https://unmapped.test/",       "https://example.com/",        "http://example.com:8080/",
        "https://93.184.216.34/",       "https://[2001:db8::1]/",      "https://site.test:8443/",
        "https://localhost/",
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
    EXPECT_EQ(HttpClient::Get(Request(QStringLiteral("https://site.test/away"))).error,
              HttpResponse::Error::Connect);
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
    EXPECT_EQ(HttpClient::Get(Request(QStringLiteral("https://site.test/silent"))).error,
              HttpResponse::Error::Aborted);
    HttpClient::ClearAbortForTesting();
    EXPECT_EQ(server.RequestCount(), 1);
}

}
