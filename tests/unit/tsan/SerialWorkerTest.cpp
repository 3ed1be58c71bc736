#include "platform/SerialWorker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

// A SerialWorker test: tasks from four submitter threads must run one at a time and in each
// submitter's order. A task that throws must not stop later ones, and tasks still queued when the
// worker is destroyed still run.
TEST(SerialWorkerTest, RunsTasksFromManyThreadsOneAtATimeInSubmissionOrder)
{
    std::vector<int> order;
    std::atomic<int> running = 0;
    std::atomic<bool> overlapped = false;
    {
        SerialWorker worker;
        std::vector<std::thread> submitters;
        for (int t = 0; t < 4; ++t) {
            submitters.emplace_back([&, t] {
                for (int i = 0; i < 100; ++i) {
                    // The value packs the submitter into the thousands and the index below, so t =
                    // 2, i = 37 gives 2037.
                    worker.Submit([&, value = t * 1000 + i] {
                        // Any nonzero prior count means another task was running at the same time.
                        if (running.fetch_add(1) != 0)
                            overlapped = true;
                        order.push_back(value);
                        running.fetch_sub(1);
                    });
                }
            });
        }
        for (auto &thread : submitters)
            thread.join();
        // The throwing task adds nothing, so the count below is 400 + 1 for the -1 task.
        worker.Submit([] { throw std::runtime_error("dropped"); });
        worker.Submit([&] { order.push_back(-1); });
        ASSERT_TRUE(worker.WaitUntilIdle(std::chrono::seconds(10)));
        EXPECT_EQ(order.size(), 401u);
        // The destructor still runs what is queued.
        worker.Submit([&] { order.push_back(-2); });
    }
    EXPECT_FALSE(overlapped);
    ASSERT_EQ(order.size(), 402u);
    EXPECT_EQ(order[400], -1);
    EXPECT_EQ(order[401], -2);
    // Each submitter's tasks keep their own order.
    std::vector<int> last(4, -1);
    // Each submitter's indices must strictly increase, starting from -1.
    for (size_t i = 0; i < 400; ++i) {
        const int t = order[i] / 1000;
        EXPECT_GT(order[i] % 1000, last[t]);
        last[t] = order[i] % 1000;
    }
}

}
