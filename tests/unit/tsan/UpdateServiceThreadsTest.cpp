#include "TempHome.h"
#include "TestWebServer.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "Services/UpdateService.h"
#include "TavrenkBuildInfo.h"

#include <gtest/gtest.h>

#include <atomic>

using namespace std::chrono_literals;

namespace {

class UpdateServiceThreadsTest : public TempHomeTest
{
};

// The loop thread writes the last-check time and calls back while interactive checks run on the network pool
// and the owner replaces the callback; the destructor then stops a loop whose request hangs.
TEST_F(UpdateServiceThreadsTest, LoopInteractiveChecksAndShutdownShareNoUnguardedState)
{
    TestWebServer &server = *TestWebServer::Shared();
    TestWebServer::Route route;
    route.body = R"({"version": "9.0"})";
    server.SetRoute(QByteArray(TavrenkBuildInfo::WebHost), "/latest-version/latest-version.json", route);
    std::atomic<int> offers = 0;
    {
        UpdateService service(&QDateTime::currentDateTime, 5ms);
        service.SetUpdateAvailable([&](const Version &) { ++offers; });
        service.Start();
        for (int i = 0; i < 4; ++i) {
            service.CheckNow([&](const Version &) { ++offers; });
            service.SetUpdateAvailable([&](const Version &) { ++offers; });
        }
        ASSERT_TRUE(UpdateService::WaitForIdleForTesting(30s));
        ASSERT_TRUE(WaitUntil([&] { return offers.load() >= 5; }, 30s));
        EXPECT_TRUE(Settings::LastUpdateCheck().has_value());

        TestWebServer::Route stall;
        stall.stallAfterHeaders = true;
        server.SetRoute(QByteArray(TavrenkBuildInfo::WebHost), "/latest-version/latest-version.json", stall);
        Settings::SetLastUpdateCheck(QStringLiteral("never"));
        ASSERT_TRUE(WaitUntil([&] { return server.RequestCount() >= 6; }, 30s));
    }
    EXPECT_GE(offers.load(), 5);
}

}
