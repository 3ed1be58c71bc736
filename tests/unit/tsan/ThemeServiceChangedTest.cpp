/*
 * ThreadSanitizer test for ThemeService::Changed. Six threads connect 200 receivers each while the
 * GUI thread keeps raising the signal. After the threads join and the recorded calls are cleared,
 * one more emission must reach every receiver exactly once, and each thread's receivers in the
 * order it connected them.
 */
#include "TempHome.h"

#include "Services/ThemeService.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace {

class ThemeServiceChangedTest : public TempHomeTest
{
};

// Receivers connected from several threads, while the GUI thread emits, each hear every later emission once, and
// each thread's receivers in the order that thread connected them.
TEST_F(ThemeServiceChangedTest, ConcurrentConnectionsAreEachHeardOnceInOrder)
{
    constexpr int Threads = 6;
    constexpr int PerThread = 200;
    std::mutex mutex;
    std::vector<std::vector<int>> calls(Threads);
    std::atomic<int> started { 0 };

    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([&, t] {
            // Counts threads that have begun connecting; the loop below keeps emitting until all
            // have, so emissions overlap connections.
            ++started;
            for (int i = 0; i < PerThread; ++i) {
                QObject::connect(&ThemeService::Shared(), &ThemeService::Changed, &receiver, [&, t, i] {
                    std::lock_guard lock(mutex);
                    calls[t].push_back(i);
                });
            }
        });
    }
    while (started.load() < Threads)
        ThemeService::RaiseChanged();
    for (int i = 0; i < 20; ++i)
        ThemeService::RaiseChanged();
    for (std::thread &thread : threads)
        thread.join();

    {
        // Clears everything the emissions during connection recorded, so only the final emission
        // is checked.
        std::lock_guard lock(mutex);
        for (auto &list : calls)
            list.clear();
    }
    ThemeService::RaiseChanged();
    for (int t = 0; t < Threads; ++t) {
        // Exactly 200 entries means no receiver was lost or called twice, and the index check
        // makes them 0..199 in order.
        ASSERT_EQ(calls[t].size(), static_cast<size_t>(PerThread)) << "thread " << t;
        for (int i = 0; i < PerThread; ++i)
            EXPECT_EQ(calls[t][i], i) << "thread " << t;
    }
}

}
