/*
 * Runs one background thread that owns an Xlib connection for global input. Other threads pass
 * closures to Run, which queues a Command, wakes the thread through an eventfd and waits on a
 * condition variable until the command is marked done. ThreadMain opens the connection, then
 * loops: run queued commands, dispatch pending X events to listeners, fire the one-shot timer when
 * due, and poll the eventfd and the X socket with the timer's remaining time as timeout. Shutdown
 * sets the stop flag and joins; the thread then runs the commands still queued and closes the
 * connection, telling listeners first.
 */
#include "platform/x11/X11InputThread.h"

#include "platform/Logging.h"

#include "platform/x11/X11DisplayLoss.h"

#include <algorithm>
#include <cerrno>
#include <exception>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

namespace {

// Commands are short X round trips; a server that does not answer in this time counts as gone.
constexpr auto CommandDeadline = std::chrono::seconds(2);

// Guarded because the Xlib error handler is process-wide and is called on whichever thread hit the
// error.
std::mutex g_errorMutex;
XErrorHandler g_previousErrorHandler = nullptr;
// The input thread's display: errors on it are dropped, errors on any other connection go to the
// handler installed before.
Display *g_ownDisplay = nullptr;

// Xlib's default handler ends the process on any error. Errors on our own connection (a device that vanished
// between two requests) are not worth that; grabs use checked requests and never get here.
int IgnoreOwnErrors(Display *display, XErrorEvent *error)
{
    // The previous handler is called after the lock is released, so a handler that itself goes
    // back into Xlib cannot deadlock on g_errorMutex.
    XErrorHandler previous = nullptr;
    {
        std::lock_guard lock(g_errorMutex);
        if (display == g_ownDisplay)
            return 0;
        previous = g_previousErrorHandler;
    }
    // With no previous handler recorded, errors on other connections are dropped as well.
    return previous ? previous(display, error) : 0;
}

}

X11InputThread &X11InputThread::Instance()
{
    static X11InputThread instance;
    return instance;
}

X11InputThread::~X11InputThread() { Shutdown(); }

bool X11InputThread::IsCurrent() const { return std::this_thread::get_id() == m_threadId; }

// On the thread itself the task runs inline, because queuing it and waiting would block the very
// loop that runs commands. Otherwise the thread is started lazily under m_mutex, with the eventfd
// created first so the thread can poll it from its first pass.
bool X11InputThread::Run(std::function<void()> task)
{
    if (m_thread.joinable() && IsCurrent()) {
        task();
        return true;
    }
    auto command = std::make_shared<Command>();
    command->Task = std::move(task);
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) {
        m_stopping = false;
        // Nonblocking, so the drain in ThreadMain and the write in Wake never block.
        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return false;
        m_thread = std::thread([this] { ThreadMain(); });
        m_threadId = m_thread.get_id();
    }
    m_commands.push_back(command);
    Wake();
    // wait_for releases m_mutex while waiting and returns the predicate's value, so false means
    // the deadline passed; the Command is shared, so it stays valid when the thread finishes it
    // later.
    return m_done.wait_for(lock, CommandDeadline, [&] { return command->Done; });
}

// Returns at once when no thread runs, or on the thread itself, where joining would deadlock. The
// lock is dropped around join because the thread takes m_mutex in its loop and in RunCommands.
void X11InputThread::Shutdown()
{
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable() || IsCurrent())
        return;
    m_stopping = true;
    Wake();
    std::thread thread = std::move(m_thread);
    lock.unlock();
    thread.join();
    lock.lock();
    // Commands that came too late never run; their senders have stopped waiting.
    m_commands.clear();
    ::close(m_wakeFd);
    m_wakeFd = -1;
    // Reset so IsCurrent is false until a new thread starts.
    m_threadId = {};
}

// Adds 1 to the eventfd counter; a failed write is ignored, since any nonzero count already wakes
// poll.
void X11InputThread::Wake()
{
    const uint64_t one = 1;
    if (m_wakeFd >= 0)
        (void)!::write(m_wakeFd, &one, sizeof one);
}

void X11InputThread::AddListener(Listener *listener)
{
    // A listener added twice is kept once, so it never sees an event twice.
    if (std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end())
        m_listeners.push_back(listener);
}

void X11InputThread::RemoveListener(Listener *listener)
{
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener), m_listeners.end());
}

// A new start overwrites both deadline and callback; ThreadMain picks them up on its next pass.
void X11InputThread::StartTimer(std::chrono::milliseconds delay, std::function<void()> elapsed)
{
    m_deadline = std::chrono::steady_clock::now() + delay;
    m_timer = std::move(elapsed);
}

void X11InputThread::CancelTimer() { m_timer = nullptr; }

// A failed open leaves m_display null: the loop then polls only the eventfd, and Connection
// returns null to commands.
void X11InputThread::OpenConnection()
{
    m_dead = false;
    // Xlib carries on with a dead connection; the loop stops using it.
    m_display = X11DisplayLoss::OpenDisplay([this] { m_dead = true; });
    if (!m_display)
        return;
    {
        std::lock_guard lock(g_errorMutex);
        g_ownDisplay = m_display;
        XErrorHandler previous = XSetErrorHandler(&IgnoreOwnErrors);
        // Our own handler is never recorded as the previous one, so opening again after Shutdown
        // cannot make IgnoreOwnErrors call itself.
        if (previous != &IgnoreOwnErrors)
            g_previousErrorHandler = previous;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    m_hasXTest = XTestQueryExtension(m_display, &event, &error, &major, &minor);
    int opcode = 0;
    if (XQueryExtension(m_display, "XInputExtension", &opcode, &event, &error)) {
        // XIQueryVersion takes the client's version in and returns the server's; 2.2 is requested
        // and anything from 2.2 up is accepted.
        major = 2;
        minor = 2;
        if (XIQueryVersion(m_display, &major, &minor) == Success && (major > 2 || (major == 2 && minor >= 2))) {
            m_hasXInput22 = true;
            m_xinputOpcode = opcode;
        }
    }
}

void X11InputThread::CloseConnection()
{
    m_timer = nullptr;
    // Listeners are told from a copy, so one that calls RemoveListener meanwhile does not disturb
    // the loop.
    const std::vector<Listener *> listeners = m_listeners;
    for (Listener *listener : listeners)
        listener->ConnectionClosing();
    m_listeners.clear();
    if (!m_display)
        return;
    {
        std::lock_guard lock(g_errorMutex);
        if (g_ownDisplay == m_display)
            g_ownDisplay = nullptr;
    }
    X11DisplayLoss::CloseDisplay(m_display);
    m_display = nullptr;
    m_hasXTest = false;
    m_hasXInput22 = false;
    m_xinputOpcode = -1;
}

// Takes one command at a time under the lock and runs it without the lock, so other threads can
// queue more meanwhile. Exceptions are logged, and Done is set either way, so a failing task
// neither ends the thread nor leaves its sender waiting until the deadline.
void X11InputThread::RunCommands()
{
    for (;;) {
        std::shared_ptr<Command> command;
        {
            std::lock_guard lock(m_mutex);
            if (m_commands.empty())
                return;
            command = m_commands.front();
            m_commands.pop_front();
        }
        try {
            command->Task();
        } catch (const std::exception &error) {
            qCWarning(lcX11) << "An input-thread command failed:" << error.what();
        } catch (...) {
            qCWarning(lcX11) << "An input-thread command failed with an unknown exception";
        }
        // Sends the task's requests to the server before the loop goes back to poll.
        if (m_display && !m_dead)
            XFlush(m_display);
        {
            std::lock_guard lock(m_mutex);
            command->Done = true;
        }
        // notify_all, because several senders may be waiting, each for its own command.
        m_done.notify_all();
    }
}

// XPending flushes and reads what the socket holds. Each event goes to a snapshot of listeners,
// each checked again against the live list, so one removed by an earlier listener during the same
// event is skipped. m_dead is checked on every pass because handling an event may mark the
// connection dead.
void X11InputThread::DispatchQueuedEvents()
{
    if (!m_display || m_dead)
        return;
    while (!m_dead && XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        const std::vector<Listener *> listeners = m_listeners;
        for (Listener *listener : listeners) {
            if (std::find(m_listeners.begin(), m_listeners.end(), listener) != m_listeners.end())
                listener->HandleXEvent(event);
        }
        if (!m_dead)
            XFlush(m_display);
    }
}

void X11InputThread::ThreadMain()
{
    OpenConnection();
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping)
                break;
        }
        RunCommands();
        DispatchQueuedEvents();
        // After a death found while dispatching or polling, listeners are told once and dropped;
        // the display itself stays open until CloseConnection.
        if (m_dead && !m_listeners.empty()) {
            const std::vector<Listener *> listeners = m_listeners;
            for (Listener *listener : listeners)
                listener->ConnectionClosing();
            m_listeners.clear();
            m_timer = nullptr;
        }

        int timeout = -1;
        if (m_timer) {
            const auto now = std::chrono::steady_clock::now();
            if (now >= m_deadline) {
                // A release or a drag that reached the server before the deadline must win over the timer:
                // read whatever is already on the socket first.
                if (m_display && !m_dead && XEventsQueued(m_display, QueuedAfterReading) > 0)
                    continue;
                // Moved out before the call, so a callback that starts a new timer keeps it.
                auto elapsed = std::move(m_timer);
                m_timer = nullptr;
                elapsed();
                if (m_display && !m_dead)
                    XFlush(m_display);
                continue;
            }
            // Rounded up so poll never wakes before the deadline and spins: 0.3 ms left gives a 1
            // ms timeout.
            timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(m_deadline - now).count());
        }

        pollfd fds[2] = { { m_wakeFd, POLLIN, 0 }, { -1, POLLIN, 0 } };
        if (m_display && !m_dead)
            fds[1].fd = ConnectionNumber(m_display);
        // Without a usable display only the eventfd entry is polled.
        const int ready = ::poll(fds, fds[1].fd >= 0 ? 2 : 1, timeout);
        // EINTR just repeats the loop; any other poll failure leaves it and closes the connection.
        if (ready < 0 && errno != EINTR)
            break;
        // Draining the counter lets the next poll block again.
        if (fds[0].revents & POLLIN) {
            uint64_t value = 0;
            (void)!::read(m_wakeFd, &value, sizeof value);
        }
        // Hangup or error with no readable data means the server is gone; with POLLIN also set,
        // the remaining data is read by the next dispatch first.
        if (fds[1].fd >= 0 && (fds[1].revents & (POLLHUP | POLLERR)) && !(fds[1].revents & POLLIN)) {
            m_dead = true;
            X11DisplayLoss::ReportBroken(m_display);
        }
    }
    // Commands queued before the stop flag was seen still run, so their senders get an answer,
    // before listeners are told and the connection closes.
    RunCommands();
    CloseConnection();
}
