/*
 * Checks MainThread::Post: tasks posted from any thread run on the GUI thread, in the order each
 * thread posted them. They keep running inside a nested event loop, go on past a task that throws,
 * and wait for the event loop to turn. WaitUntil processes events, which is what runs the queue
 * here.
 */
#include "WaitUntil.h"

#include "platform/MainThread.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

TEST(MainThreadTest, PostsFromManyThreadsRunOnTheGuiThreadInOrder)
{
    constexpr int Threads = 4;
    constexpr int PerThread = 200;
    std::map<int, std::vector<int>> seen;
    // Only a task running off the GUI thread would touch this counter from another thread, so it
    // alone is atomic; seen and done are touched by the GUI thread only.
    std::atomic<int> offGuiThread = 0;
    int done = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < PerThread; ++i) {
                MainThread::Post([&, t, i] {
                    if (!MainThread::IsCurrent())
                        ++offGuiThread;
                    seen[t].push_back(i);
                    ++done;
                });
            }
        });
    }
    // Joining first means all 800 posts are queued before the wait begins.
    for (auto &thread : threads)
        thread.join();
    ASSERT_TRUE(WaitUntil([&] { return done == Threads * PerThread; }));
    EXPECT_EQ(offGuiThread, 0);
    // Order is checked within each thread only; tasks of different threads may interleave.
    for (int t = 0; t < Threads; ++t) {
        ASSERT_EQ(seen[t].size(), size_t(PerThread));
        for (int i = 0; i < PerThread; ++i)
            EXPECT_EQ(seen[t][i], i);
    }
    EXPECT_TRUE(MainThread::IsCurrent());
}

TEST(MainThreadTest, ANestedLoopRunsLaterPostsInOrder)
{
    std::vector<int> order;
    // Task 1 queues 4 behind 2 and 3, which are already waiting, then spins a nested loop: 2, 3
    // and 4 run inside it, and 5 follows once it quits.
    MainThread::Post([&] {
        order.push_back(1);
        MainThread::Post([&] { order.push_back(4); });
        QEventLoop nested;
        QTimer::singleShot(0, &nested, [&] {
            // The queue must drain inside the nested loop, as inside a modal dialog.
            WaitUntil([&] { return order.size() == 4; });
            nested.quit();
        });
        nested.exec();
        order.push_back(5);
    });
    MainThread::Post([&] { order.push_back(2); });
    MainThread::Post([&] { order.push_back(3); });
    ASSERT_TRUE(WaitUntil([&] { return order.size() == 5; }));
    EXPECT_EQ(order, (std::vector<int> { 1, 2, 3, 4, 5 }));
}

TEST(MainThreadTest, AThrowingTaskDoesNotStopTheQueue)
{
    // Set only if the queue goes on past the task that throws.
    bool after = false;
    MainThread::Post([] { throw std::runtime_error("task failed"); });
    MainThread::Post([&] { after = true; });
    EXPECT_TRUE(WaitUntil([&] { return after; }));
}

TEST(MainThreadTest, APostBeforeTheLoopRunsWhenItStarts)
{
    bool ran = false;
    MainThread::Post([&] { ran = true; });
    EXPECT_FALSE(ran);
    // Nothing runs the task until the event loop turns; WaitUntil's event processing is such a turn.
    EXPECT_TRUE(WaitUntil([&] { return ran; }));
}

}
