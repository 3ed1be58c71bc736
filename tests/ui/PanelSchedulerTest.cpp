// The panel's real timers: work whose handle nobody keeps still runs; Cancel and the end of the context drop it.
#include "WaitUntil.h"

#include "UI/PanelScheduler.h"

#include <QObject>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

TEST(PanelSchedulerTest, WorkRunsUnlessCancelledOrItsContextIsGone)
{
    const std::shared_ptr<PanelScheduler> scheduler = PanelScheduler::Real();
    QObject context;
    int dropped = 0, cancelled = 0, orphaned = 0;
    scheduler->After(10, &context, [&] { ++dropped; });
    const std::shared_ptr<PanelScheduler::Handle> handle = scheduler->After(10, &context, [&] { ++cancelled; });
    handle->Cancel();
    {
        QObject shortLived;
        scheduler->After(10, &shortLived, [&] { ++orphaned; });
    }
    int marker = 0;
    scheduler->After(40, &context, [&] { ++marker; });
    ASSERT_TRUE(WaitUntil([&] { return marker == 1; }, 5s));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0);
}

}  // namespace
