#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

// Ends the process with status 1 and a line on stderr unless it is dismissed (destroyed) within the deadline.
// For waits nothing else can bound: xcb and Qt wait for ever on a display that takes a connection and never
// answers.
class ExitDeadline
{
public:
    ExitDeadline(std::chrono::milliseconds deadline, std::string line);
    ~ExitDeadline();
    ExitDeadline(const ExitDeadline &) = delete;
    ExitDeadline &operator=(const ExitDeadline &) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_dismissed;
    bool m_done = false;
    std::thread m_thread;
};
