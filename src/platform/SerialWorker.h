#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

// One thread that runs submitted tasks one after the other, in the order they were submitted. For disk work
// whose order matters: a file is written before it can be deleted, and a newer save never precedes an older one.
class SerialWorker
{
public:
    SerialWorker();
    // Runs what is still queued, then ends the thread.
    ~SerialWorker();
    SerialWorker(const SerialWorker &) = delete;
    SerialWorker &operator=(const SerialWorker &) = delete;

    // Never waits. A task's exception is caught and dropped. Any thread.
    void Submit(std::function<void()> task);
    // Waits until every task submitted so far has run; false at the deadline. Never call it from a task.
    bool WaitUntilIdle(std::chrono::milliseconds deadline);

private:
    void Run();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    std::deque<std::function<void()>> m_tasks;
    bool m_busy = false;
    bool m_stopping = false;
    std::thread m_thread;
};
