#include "platform/WindowFocus.h"

#include "platform/x11/X11WindowFocus.h"

#include <QGuiApplication>
#include <QWindow>

#include <unistd.h>

#include <vector>

namespace {

bool OnX11() { return QGuiApplication::platformName() == QLatin1String("xcb"); }

}

namespace WindowFocus {

quint64 FrontmostForeignWindow()
{
    if (!OnX11())
        return 0;
    std::vector<std::uint32_t> own;
    for (QWindow *window : QGuiApplication::topLevelWindows()) {
        if (window->handle())
            own.push_back(static_cast<std::uint32_t>(window->winId()));
    }
    return X11WindowFocus::FrontmostForeignWindow(own, static_cast<std::uint32_t>(::getpid()));
}

void ActivateWindow(quint64 window)
{
    if (OnX11() && window != 0)
        X11WindowFocus::Activate(static_cast<std::uint32_t>(window));
}

void ActivateOwnWindow(QWindow *window)
{
    if (window && window->handle())
        ActivateWindow(window->winId());
}

}
