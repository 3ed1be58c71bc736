/*
 * Runs queued tasks on one thread started in the constructor. Submit, WaitUntilIdle and the
 * destructor share the queue and flags under one mutex: m_wake wakes the worker, m_idle wakes
 * waiters.
 */
#include "platform/SerialWorker.h"

SerialWorker::SerialWorker()
    : m_thread([this] { Run(); })
{
}

SerialWorker::~SerialWorker()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    m_thread.join();
}

void SerialWorker::Submit(std::function<void()> task)
{
    {
        std::lock_guard lock(m_mutex);
        m_tasks.push_back(std::move(task));
    }
    m_wake.notify_one();
}

bool SerialWorker::WaitUntilIdle(std::chrono::milliseconds deadline)
{
    std::unique_lock lock(m_mutex);
    return m_idle.wait_for(lock, deadline, [this] { return m_tasks.empty() && !m_busy; });
}

void SerialWorker::Run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_stopping || !m_tasks.empty(); });
        // The queue is empty here only when stopping, so every queued task runs before the thread
        // returns.
        if (m_tasks.empty())
            return;
        std::function<void()> task = std::move(m_tasks.front());
        m_tasks.pop_front();
        m_busy = true;
        lock.unlock();
        try {
            task();
        } catch (...) {
            // Disk work fails in silence; the next task still runs.
        }
        // Destroys the task and its captures before relocking, so their destructors run without
        // the mutex held.
        task = nullptr;
        lock.lock();
        m_busy = false;
        if (m_tasks.empty())
            m_idle.notify_all();
    }
}
