#include "platform/ExitDeadline.h"

#include <cstdio>
#include <unistd.h>

ExitDeadline::ExitDeadline(std::chrono::milliseconds deadline, std::string line)
{
    m_thread = std::thread([this, deadline, line = std::move(line)] {
        std::unique_lock lock(m_mutex);
        if (m_dismissed.wait_for(lock, deadline, [this] { return m_done; }))
            return;
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // The waiting thread is stuck inside a library call: nothing can unwind it, and exit() would run static
        // destructors under it.
        ::_exit(1);
    });
}

ExitDeadline::~ExitDeadline()
{
    {
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_dismissed.notify_all();
    m_thread.join();
}
