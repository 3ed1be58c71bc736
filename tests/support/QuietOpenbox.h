#pragma once

#include "LineProcess.h"

#include <QString>

#include <chrono>

struct _XDisplay;

// openbox with the tests' quiet configuration (no root menu, no key bindings) on `display`, for tests that
// start it from their own process. Start returns once it manages windows (_NET_SUPPORTING_WM_CHECK is set);
// the process is stopped when this object goes.
class QuietOpenbox
{
public:
    bool Start(const QString &display, std::chrono::milliseconds deadline = std::chrono::seconds(15));
    // Whether a window manager has announced itself on the connection's screen.
    static bool Announced(_XDisplay *connection);

private:
    LineProcess m_process;
};
