/*
 * Queues each task under g_mutex and starts one pool job per task; each job pops and runs the
 * front task, so tasks start in order but may finish in any order.
 */
#include "platform/WorkerPool.h"

#include "platform/Logging.h"

#include <QThreadPool>

#include <deque>
#include <exception>
#include <mutex>

namespace WorkerPool {

namespace {

std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;

void RunNext()
{
    std::function<void()> task;
    {
        std::lock_guard lock(g_mutex);
        if (g_queue.empty())
            return;
        task = std::move(g_queue.front());
        g_queue.pop_front();
    }
    // Catching here keeps an exception from escaping into the pool thread.
    try {
        task();
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "A background task failed:" << error.what();
    } catch (...) {
        qCWarning(lcApp) << "A background task failed with an unknown exception";
    }
}

}

void Run(std::function<void()> task)
{
    {
        std::lock_guard lock(g_mutex);
        g_queue.push_back(std::move(task));
    }
    // One pool job per queued task; each takes whichever task is next.
    QThreadPool::globalInstance()->start(&RunNext);
}

}
