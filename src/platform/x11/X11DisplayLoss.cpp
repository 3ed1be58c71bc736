#include "platform/x11/X11DisplayLoss.h"

#include "platform/DisplayLoss.h"
#include "platform/MainThread.h"
#include "platform/x11/X11Session.h"

#include <QGuiApplication>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include <X11/Xlib-xcb.h>
#include <X11/Xlib.h>
#include <xcb/xcb.h>

namespace X11DisplayLoss {

namespace {

struct OwnConnection
{
    std::function<void()> Lost;
    bool Broken = false;
    // Tells this connection from a later one that Xlib gave the same address.
    unsigned long Serial = 0;
};

std::mutex g_mutex;
std::map<Display *, OwnConnection> g_own;
unsigned long g_lastSerial = 0;
// Broken connections that Xlib cannot close: kept to the very end of the process (it ends soon after a loss),
// past static destructors, rather than dropped, so their memory stays owned and no leak check counts it as lost.
std::vector<Display *> &g_broken = *new std::vector<Display *>;
std::atomic<xcb_connection_t *> g_qtConnection { nullptr };
QtMessageHandler g_previousMessageHandler = nullptr;

// A loss that the caller follows with exit() as soon as this returns.
void HandleBeforeExit()
{
    DisplayLoss::Report();
    if (MainThread::IsCurrent()) {
        DisplayLoss::HandleNow();
        return;
    }
    // Another thread's exit() would run static destructors under the GUI thread; this one waits for the GUI
    // thread to end the process instead.
    while (DisplayLoss::HasHandler())
        std::this_thread::sleep_for(std::chrono::hours(1));
}

// Called by Xlib after the I/O error handler, for our own connections; returning keeps the process alive.
void OnOwnConnectionBroken(Display *display, void *)
{
    std::function<void()> lost;
    {
        std::lock_guard lock(g_mutex);
        const auto found = g_own.find(display);
        if (found != g_own.end()) {
            found->second.Broken = true;
            lost = found->second.Lost;
        }
    }
    DisplayLoss::Report();
    if (lost)
        lost();
}

int OnXlibIoError(Display *display)
{
    {
        std::lock_guard lock(g_mutex);
        if (g_own.count(display))
            return 0;
    }
    // Qt's Xlib display, or one some library opened: Xlib's exit handler for it ends the process next.
    HandleBeforeExit();
    return 0;
}

// The program's own categories: what they say is never part of Qt's complaint about the loss.
bool IsOwnMessage(const QMessageLogContext &context)
{
    return context.category && std::strncmp(context.category, "tavrenk.", 8) == 0;
}

void OnQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    xcb_connection_t *qt = g_qtConnection.load();
    // The xcb plugin says its connection broke and calls exit() right after, on the GUI thread. Whatever Qt says
    // once its connection is broken follows from the loss, which the program reports in its own words; the
    // program's own lines (a save that fails on the way out) still reach the log.
    if (qt && xcb_connection_has_error(qt)) {
        DisplayLoss::Report();
        if (!IsOwnMessage(context)) {
            if (MainThread::IsCurrent())
                DisplayLoss::HandleNow();
            return;
        }
    }
    if (g_previousMessageHandler)
        g_previousMessageHandler(type, context, message);
}

}

void Install()
{
    static std::once_flag once;
    std::call_once(once, [] {
        XSetIOErrorHandler(&OnXlibIoError);
        auto *x11 = X11Session::QtApplication();
        if (x11)
            g_qtConnection = x11->connection();
        g_previousMessageHandler = qInstallMessageHandler(&OnQtMessage);
    });
}

Display *OpenDisplay(std::function<void()> lost)
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return nullptr;
    {
        std::lock_guard lock(g_mutex);
        g_own[display] = OwnConnection { std::move(lost), false, ++g_lastSerial };
    }
    XSetIOErrorExitHandler(display, &OnOwnConnectionBroken, nullptr);
    return display;
}

void ReportBroken(Display *display)
{
    {
        std::lock_guard lock(g_mutex);
        const auto found = g_own.find(display);
        if (found != g_own.end())
            found->second.Broken = true;
    }
    DisplayLoss::Report();
}

void CloseDisplay(Display *display)
{
    if (!display)
        return;
    bool broken = false;
    unsigned long serial = 0;
    {
        std::lock_guard lock(g_mutex);
        const auto found = g_own.find(display);
        if (found != g_own.end()) {
            broken = found->second.Broken;
            serial = found->second.Serial;
        }
    }
    // Still registered while it closes: a server gone meanwhile is then met as our own connection's break.
    if (!broken)
        XCloseDisplay(display);
    std::lock_guard lock(g_mutex);
    if (broken)
        g_broken.push_back(display);
    const auto found = g_own.find(display);
    if (found != g_own.end() && found->second.Serial == serial)
        g_own.erase(found);
}

void CheckConnection(xcb_connection_t *connection)
{
    if (connection && xcb_connection_has_error(connection))
        DisplayLoss::Report();
}

void WatchConnectionForTesting(xcb_connection_t *connection) { g_qtConnection = connection; }

}
