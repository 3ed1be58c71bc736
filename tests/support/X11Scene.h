#pragma once

#include "LineProcess.h"
#include "TempHome.h"
#include "XTestDriver.h"
#include "XvfbServer.h"

#include <QStringList>

#include <map>
#include <memory>
#include <string>

// One X11 scene for an end-to-end test: a private server (nested or with a window manager when asked), the
// XTest driver on the server where the hand is, the event recorder underneath and the trigger host. Everything
// it started is stopped when it goes, the server last.
class X11Scene
{
public:
    X11Scene(const TempHome &home, const XvfbServer::Options &options = {});
    ~X11Scene();

    bool IsReady() const { return m_server && m_server->IsRunning() && m_driver && m_driver->IsOpen(); }
    QString Error() const { return m_server ? m_server->Error() : QString(); }
    XvfbServer &Server() { return *m_server; }
    XTestDriver &Driver() { return *m_driver; }
    LineProcess &Recorder() { return m_recorder; }
    LineProcess &Host() { return m_host; }

    // The environment of a child on the application's display, with the test's home.
    std::map<std::string, std::string> Environment() const;

    bool StartRecorder(const QStringList &arguments = {});
    // Starts the trigger host; `setup` lines (e.g. "set hold 500") run before "start". False unless the tap
    // came up as `expectTap` says.
    bool StartHost(const QStringList &setup = { QStringLiteral("set hold 500") }, bool expectTap = true,
                   const QStringList &arguments = {}, std::map<std::string, std::string> environment = {});
    // Sends a command to the host and waits for its answer line.
    std::optional<QString> Ask(const QString &command, const QString &answerPattern);

    // The recorder's button lines ("press b=3 ...", "release b=3 ...") after its cursor.
    QStringList RecorderButtonLines();

    // Checks that nothing is left frozen or grabbed on the application's display: no button down for the core
    // pointer or any slave, a third client can grab the pointer, and a left click reaches the recorder with a
    // clean state. Adds test failures; returns whether all held.
    bool Probe(int x = 640, int y = 900);

private:
    const TempHome &m_home;
    std::unique_ptr<XvfbServer> m_server;
    std::unique_ptr<XTestDriver> m_driver;
    LineProcess m_recorder;
    LineProcess m_host;
};
