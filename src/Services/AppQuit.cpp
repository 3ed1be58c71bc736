#include "Services/AppQuit.h"

#include "platform/MainThread.h"

#include <QCoreApplication>

#include <mutex>

namespace AppQuit {

namespace {

std::mutex g_mutex;
std::function<void()> g_handler;

}

void Post()
{
    MainThread::Post([] {
        std::function<void()> handler;
        {
            std::lock_guard lock(g_mutex);
            handler = g_handler;
        }
        if (handler)
            handler();
        else
            // exit() rather than quit(): quit() can be refused by an open window.
            QCoreApplication::exit(0);
    });
}

void SetHandler(std::function<void()> handler)
{
    std::lock_guard lock(g_mutex);
    g_handler = std::move(handler);
}

}
