#pragma once

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

#include <sys/types.h>

// A private X server for one test: Xvfb picks a free display itself (-displayfd), so parallel tests never
// collide. The server dies with the test process and is reaped when this object goes.
class XvfbServer
{
public:
    struct Options
    {
        int Width = 1280;
        int Height = 1024;
        // Arguments added to Xvfb's own (e.g. "-extension", "XTEST").
        QStringList ExtraArguments;
        // An Xephyr covering the whole screen, started inside the Xvfb: its clients get input through Xephyr's
        // own virtual devices, as from real hardware. Inject into Display(), run clients on AppDisplay().
        bool Nested = false;
    };

    explicit XvfbServer(int width = 1280, int height = 1024);
    explicit XvfbServer(const Options &options);
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool IsRunning() const { return m_displayNumber >= 0; }
    // ":N", the outer server (where XTest input goes).
    QString Display() const;
    // Where the application runs: the nested Xephyr when there is one, else Display().
    QString AppDisplay() const;
    QString Error() const { return m_error; }
    // Starts openbox on AppDisplay() and waits until it manages windows; the windows already mapped become its
    // clients.
    bool StartWindowManager();
    // Ends the servers (and the window manager) now, as a desktop session that goes away would.
    void Stop();

private:
    void Start(const Options &options);
    // Starts a server that reports its display number on a pipe; -1 on failure.
    int StartServer(const std::vector<std::string> &arguments, const QString &display, pid_t &pid);

    pid_t m_pid = -1;
    pid_t m_nestedPid = -1;
    pid_t m_windowManagerPid = -1;
    int m_displayNumber = -1;
    int m_nestedNumber = -1;
    QString m_error;
};
