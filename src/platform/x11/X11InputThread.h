#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Xlib stays out of this header: its macros break Qt headers included after it.
struct _XDisplay;
union _XEvent;

// The one thread of the process that owns the X connection for global input (the event tap and the hot key).
// It polls the connection and a wake-up eventfd, runs commands sent by other threads, and runs the tap's timer as
// its poll timeout. It never waits for the main thread, so a busy main thread cannot keep the pointer frozen.
class X11InputThread
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void HandleXEvent(_XEvent &event) = 0;
        // The connection is about to close (or has died): thaw and forget every grab.
        virtual void ConnectionClosing() = 0;
    };

    static X11InputThread &Instance();

    // Runs the task on the thread, starting it when needed, and waits up to two seconds. Runs at once when called
    // on the thread itself. False when it did not run in time.
    bool Run(std::function<void()> task);
    // Stops and joins the thread; listeners are told first. The next Run starts a fresh one.
    void Shutdown();

    // On the thread only.
    _XDisplay *Connection() const { return m_display; }
    bool IsCurrent() const;
    bool HasXTest() const { return m_hasXTest; }
    bool HasXInput22() const { return m_hasXInput22; }
    int XInputOpcode() const { return m_xinputOpcode; }
    void AddListener(Listener *listener);
    void RemoveListener(Listener *listener);
    // One timer, enough for the hold; starting it replaces the pending one.
    void StartTimer(std::chrono::milliseconds delay, std::function<void()> elapsed);
    void CancelTimer();

    ~X11InputThread();

private:
    X11InputThread() = default;
    struct Command
    {
        std::function<void()> Task;
        bool Done = false;
    };

    void ThreadMain();
    void OpenConnection();
    void CloseConnection();
    void RunCommands();
    void DispatchQueuedEvents();
    void Wake();

    std::mutex m_mutex;
    std::condition_variable m_done;
    std::deque<std::shared_ptr<Command>> m_commands;
    std::thread m_thread;
    std::thread::id m_threadId;
    bool m_stopping = false;
    int m_wakeFd = -1;

    // Owned by the thread.
    _XDisplay *m_display = nullptr;
    bool m_dead = false;
    bool m_hasXTest = false;
    bool m_hasXInput22 = false;
    int m_xinputOpcode = -1;
    std::vector<Listener *> m_listeners;
    std::function<void()> m_timer;
    std::chrono::steady_clock::time_point m_deadline;
};
