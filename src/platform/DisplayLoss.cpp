/*
 * Keeps the application's loss handler behind a mutex. Report marks the loss once and posts
 * HandleNow to the main thread. HandleNow, whether posted or called directly, runs the handler at
 * most once.
 */
#include "platform/DisplayLoss.h"

#include "platform/MainThread.h"

#include <atomic>
#include <mutex>

namespace DisplayLoss {

namespace {

std::mutex g_mutex;
std::function<void()> g_handler;
std::atomic<bool> g_reported { false };
// Set by the GUI thread only, as the handler starts.
std::atomic<bool> g_handling { false };

std::function<void()> Handler()
{
    std::lock_guard lock(g_mutex);
    return g_handler;
}

}

void SetHandler(std::function<void()> handler)
{
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

void Report()
{
    // Only the first report posts; later ones find the flag already true.
    if (g_reported.exchange(true))
        return;
    MainThread::Post([] { HandleNow(); });
}

bool Reported() { return g_reported; }

bool HasHandler() { return static_cast<bool>(Handler()); }

void HandleNow()
{
    g_reported = true;
    // Handler returns a copy, so the handler runs with the mutex released.
    const std::function<void()> handler = Handler();
    if (!handler || g_handling.exchange(true))
        return;
    handler();
}

void ResetForTesting()
{
    SetHandler({});
    g_reported = false;
    g_handling = false;
}

}
