#include "platform/MainThread.h"

#include "platform/Logging.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <deque>
#include <exception>
#include <mutex>

namespace MainThread {

namespace {

std::mutex g_mutex;
std::deque<std::function<void()>> g_queue;
// True while a drain is scheduled on the GUI thread; posts then only append.
bool g_drainScheduled = false;

void ScheduleDrainLocked();

void Drain()
{
    std::function<void()> task;
    {
        std::lock_guard lock(g_mutex);
        if (g_queue.empty()) {
            g_drainScheduled = false;
            return;
        }
        task = std::move(g_queue.front());
        g_queue.pop_front();
        g_drainScheduled = false;
        // Schedule the next task before running this one, so a nested event loop inside it drains the rest.
        if (!g_queue.empty())
            ScheduleDrainLocked();
    }
    try {
        task();
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "A task posted to the main thread failed:" << error.what();
    } catch (...) {
        qCWarning(lcApp) << "A task posted to the main thread failed with an unknown exception";
    }
}

void ScheduleDrainLocked()
{
    QCoreApplication *app = QCoreApplication::instance();
    if (!app || g_drainScheduled)
        return;
    g_drainScheduled = true;
    QMetaObject::invokeMethod(app, &Drain, Qt::QueuedConnection);
}

}

void Post(std::function<void()> task)
{
    std::lock_guard lock(g_mutex);
    g_queue.push_back(std::move(task));
    ScheduleDrainLocked();
}

bool IsCurrent()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

}
