// The real scheduler of the panel's deferred work: Qt timers on the GUI thread's event loop.
#include "WaitUntil.h"

#include "UI/Panel/PanelScheduler.h"

#include <QObject>

#include <gtest/gtest.h>

#include <memory>

// Most callers drop the handle at once (the second pointer nudge, the keyboard taken back after a paste):
// their work must still run; only Cancel or the context's end drops it.
TEST(PanelSchedulerTest, WorkRunsUnlessCancelledOrItsContextIsGone)
{
    const std::shared_ptr<PanelScheduler> scheduler = PanelScheduler::Real();
    QObject context;
    int dropped = 0, cancelled = 0, orphaned = 0, later = 0;
    scheduler->After(20, &context, [&] { ++dropped; });
    scheduler->After(20, &context, [&] { ++cancelled; })->Cancel();
    {
        QObject shortLived;
        scheduler->After(20, &shortLived, [&] { ++orphaned; });
    }
    scheduler->After(60, &context, [&] { ++later; });
    ASSERT_TRUE(WaitUntil([&] { return later == 1; }));
    EXPECT_EQ(dropped, 1);
    EXPECT_EQ(cancelled, 0);
    EXPECT_EQ(orphaned, 0);
}
