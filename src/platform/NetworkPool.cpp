#include "platform/NetworkPool.h"

#include "platform/HttpClient.h"
#include "platform/MainThread.h"

#include "platform/Logging.h"

#include <atomic>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace NetworkPool {

namespace {

// Enough for a panel full of new sites without opening dozens of connections at once.
constexpr std::size_t ThreadCount = 4;

// Threads, queue and locks are our own rather than a QThreadPool: Qt's pool hands work over with futex locks
// that ThreadSanitizer cannot see, which would hide real races among false ones.
class Pool
{
public:
    void Start(std::function<void()> task, int priority)
    {
        std::lock_guard lock(m_mutex);
        if (m_closed)
            return;
        // Higher priority first; equal priorities in the order they came.
        m_queue.emplace(std::pair(-priority, m_sequence++), std::move(task));
        // Idle threads may not have taken earlier tasks yet; count them against everything queued.
        if (m_queue.size() > m_idle && m_threads.size() < ThreadCount)
            m_threads.emplace_back([this] { Work(); });
        else
            m_wake.notify_one();
    }

    // Waits until nothing is queued or running; false when the deadline passes first.
    bool WaitForIdle(std::chrono::milliseconds deadline)
    {
        std::unique_lock lock(m_mutex);
        return m_done.wait_for(lock, deadline, [this] { return m_queue.empty() && m_running == 0; });
    }

    // Drops what waits, lets what runs finish, ends the threads. With `reopen`, later tasks are taken again.
    void Stop(bool reopen)
    {
        std::vector<std::thread> threads;
        {
            std::unique_lock lock(m_mutex);
            m_closed = true;
            m_queue.clear();
            m_wake.notify_all();
            threads.swap(m_threads);
        }
        for (std::thread &thread : threads)
            thread.join();
        std::lock_guard lock(m_mutex);
        m_idle = 0;
        m_closed = !reopen;
    }

private:
    void Work()
    {
        std::unique_lock lock(m_mutex);
        for (;;) {
            ++m_idle;
            m_wake.wait(lock, [this] { return m_closed || !m_queue.empty(); });
            --m_idle;
            if (m_closed)
                return;
            auto next = m_queue.begin();
            std::function<void()> task = std::move(next->second);
            m_queue.erase(next);
            ++m_running;
            lock.unlock();
            try {
                task();
            } catch (const std::exception &error) {
                qCWarning(lcWeb) << "A network task failed:" << error.what();
            } catch (...) {
                qCWarning(lcWeb) << "A network task failed with an unknown exception";
            }
            task = nullptr;
            lock.lock();
            --m_running;
            if (m_queue.empty() && m_running == 0)
                m_done.notify_all();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_done;
    std::map<std::pair<int, quint64>, std::function<void()>> m_queue;
    std::vector<std::thread> m_threads;
    quint64 m_sequence = 0;
    std::size_t m_idle = 0;
    std::size_t m_running = 0;
    bool m_closed = false;
};

Pool &ThePool()
{
    // Never destroyed: Shutdown ends its threads while the application object exists; a pool destroyed during
    // static destruction could meet threads that are still waiting.
    static Pool *pool = new Pool;
    return *pool;
}

std::atomic<bool> g_shutDown { false };
// Completions carry the generation they were posted in; a reset for the next test makes older ones stale.
std::atomic<int> g_generation { 0 };

}

void Start(std::function<void()> task, int priority)
{
    if (g_shutDown.load())
        return;
    ThePool().Start(std::move(task), priority);
}

void PostResult(std::function<void()> completion)
{
    const int generation = g_generation.load();
    MainThread::Post([generation, completion = std::move(completion)] {
        if (g_shutDown.load() || generation != g_generation.load())
            return;
        completion();
    });
}

void Shutdown()
{
    g_shutDown.store(true);
    HttpClient::AbortAll();
    ThePool().Stop(false);
}

bool WaitForIdleForTesting(std::chrono::milliseconds deadline) { return ThePool().WaitForIdle(deadline); }

void ResetForTesting()
{
    HttpClient::AbortAll();
    ThePool().Stop(true);
    ++g_generation;
    HttpClient::ClearAbortForTesting();
    g_shutDown.store(false);
}

}
