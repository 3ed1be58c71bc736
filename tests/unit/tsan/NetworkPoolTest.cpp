/*
 * ThreadSanitizer tests for NetworkPool and the title and favicon services, run against a local
 * test web server. Work runs on pool threads, and results reach the caller through MainThread
 * posts. DrainMainThread waits for one posted flag, so posts made earlier have run by then. The
 * second test checks that Shutdown aborts transfers still waiting for an answer, drops their
 * posted results, and refuses new work.
 */
#include "TempHome.h"
#include "TestImages.h"
#include "TestWebServer.h"
#include "WaitUntil.h"

#include "Services/FaviconService.h"
#include "Services/PageTitleService.h"
#include "platform/HttpClient.h"
#include "platform/MainThread.h"
#include "platform/NetworkPool.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;
using Route = TestWebServer::Route;

namespace {

class NetworkPoolTest : public WebServerTest
{
protected:
    // Every completion posted so far has run once this returns.
    static void DrainMainThread()
    {
        bool drained = false;
        MainThread::Post([&drained] { drained = true; });
        ASSERT_TRUE(WaitUntil([&] { return drained; }));
    }
};

TEST_F(NetworkPoolTest, ConcurrentLookupsReportOnTheMainThread)
{
    Route page;
    page.body = "<title>Shared Title</title>";
    server.SetRoute("site.test", "/page", page);
    Route icon;
    icon.body = TestImages::Png(TestImages::Filled(32, 32, Qt::red, 0));
    for (const QByteArray host : { "site.test", "other.test", "plain.test", "youtu.be" })
        server.SetRoute(host, "/apple-touch-icon.png", icon);

    constexpr int Titles = 12;
    int answered = 0;
    int wrong = 0;
    for (int i = 0; i < Titles; ++i) {
        // Twelve lookups of the same page run at once; a callback counts as wrong if it runs off
        // the main thread or gets a different title.
        PageTitleService::Fetch(QStringLiteral("https://site.test/page"), [&](std::optional<QString> title) {
            ++answered;
            if (!MainThread::IsCurrent() || title != QStringLiteral("Shared Title"))
                ++wrong;
        });
    }
    // The first request for an icon only starts a lookup, so no icon is available yet.
    for (const char *url : { "https://site.test/", "https://other.test/", "https://plain.test/", "https://youtu.be/" })
        EXPECT_FALSE(FaviconService::For(QString::fromLatin1(url)).has_value());

    // The generous 60 s wait covers all twelve titles and four icon lookups sharing the pool.
    ASSERT_TRUE(WaitUntil([&] { return answered == Titles && FaviconService::IsIdleForTesting(); }, 60s));
    EXPECT_EQ(wrong, 0);
    for (const char *url : { "https://site.test/", "https://other.test/", "https://plain.test/", "https://youtu.be/" })
        EXPECT_TRUE(FaviconService::For(QString::fromLatin1(url)).has_value()) << url;
}

TEST_F(NetworkPoolTest, ShutdownAbortsTransfersAndDropsTheirCompletions)
{
    Route silent;
    // The server never answers this route, and the 120 s timeout is far longer than the test, so
    // only Shutdown can end these transfers.
    silent.noAnswer = true;
    server.SetRoute("site.test", "/silent", silent);
    HttpRequest request;
    request.url = QStringLiteral("https://site.test/silent");
    request.protocols = "https";
    request.totalTimeout = 120s;
    request.bodyCap = 1024;

    constexpr int Transfers = 3;
    std::atomic<int> aborted { 0 };
    bool delivered = false;
    for (int i = 0; i < Transfers; ++i) {
        NetworkPool::Start(
            [&] {
                if (HttpClient::Get(request).error == HttpResponse::Error::Aborted)
                    ++aborted;
                NetworkPool::PostResult([&delivered] { delivered = true; });
            },
            NetworkPool::IconPriority);
    }
    // Waits until all three requests have reached the server, so Shutdown aborts live transfers
    // rather than queued ones.
    ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() == Transfers; }));
    NetworkPool::Shutdown();
    EXPECT_EQ(aborted.load(), Transfers);

    bool ranAfterShutdown = false;
    NetworkPool::Start([&ranAfterShutdown] { ranAfterShutdown = true; }, NetworkPool::TitlePriority);
    // Anything posted before or during Shutdown has now had its chance to run, so delivered still
    // being false shows the results were dropped.
    DrainMainThread();
    EXPECT_FALSE(delivered);
    EXPECT_TRUE(NetworkPool::WaitForIdleForTesting(10s));
    EXPECT_FALSE(ranAfterShutdown);

    // Returns the pool to a usable state for later tests.
    NetworkPool::ResetForTesting();
}

}
