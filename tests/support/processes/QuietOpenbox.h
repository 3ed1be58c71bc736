#pragma once

#include "LineProcess.h"

#include <QString>

#include <chrono>
#include <map>
#include <string>

struct _XDisplay;

// openbox with the tests' quiet configuration (no root menu, no key bindings) on `display`, for tests that
// start it from their own process. Start returns once it manages windows (it has announced itself and framed a
// probe window);
// the process is stopped when this object goes.
class QuietOpenbox
{
public:
    // Runs it with this process's PATH, HOME and XDG folders.
    bool Start(const QString &display, std::chrono::milliseconds deadline = std::chrono::seconds(15));
    // Runs it with exactly `environment`, whose DISPLAY names the server.
    bool Start(const std::map<std::string, std::string> &environment,
               std::chrono::milliseconds deadline = std::chrono::seconds(15));
    // Ends it before this object goes, for a test that goes on without a window manager.
    void Stop() { m_process.Stop(); }
    bool Running() const { return m_process.IsRunning(); }
    // For a test that holds it up (SIGSTOP) to play a window manager slow to answer.
    qint64 Pid() const { return m_process.Pid(); }
    // Whether a window manager has announced itself on the connection's screen.
    static bool Announced(_XDisplay *connection);

private:
    static bool FramesAWindow(_XDisplay *connection);

    LineProcess m_process;
};
