/*
 * Builds and tears down one X11 scene. The constructor starts the Xvfb server and opens an XTest
 * driver only when the server came up. StartRecorder and StartHost launch child processes on the
 * application's display with Environment(), and Ask drives the host by sending a command and
 * waiting for a line that matches a pattern. Probe checks the display for stuck buttons or grabs
 * over a connection of its own, then clicks with the driver and reads the result from the
 * recorder.
 */
#include "X11Scene.h"
#include "ProgramOnDisplay.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

X11Scene::X11Scene(const TempHome &home, const XvfbServer::Options &options)
    : m_home(home)
    , m_server(std::make_unique<XvfbServer>(options))
{
    // Without a running server no driver is made, so IsReady stays false.
    if (m_server->IsRunning())
        m_driver = std::make_unique<XTestDriver>(m_server->Display());
}

X11Scene::~X11Scene()
{
    // The host is asked to quit and the recorder stopped before the driver's connection closes,
    // and the server they all use goes last.
    m_host.Stop(QStringLiteral("quit"));
    m_recorder.Stop();
    m_driver.reset();
    m_server.reset();
}

std::map<std::string, std::string> X11Scene::Environment() const
{
    return ProgramEnvironment(m_home, m_server->AppDisplay());
}

bool X11Scene::StartRecorder(const QStringList &arguments)
{
    if (!m_recorder.Start(QStringLiteral(TAVRENK_X11_RECORDER), arguments, Environment()))
        return false;
    return m_recorder.WaitForLine(QStringLiteral("^ready")).has_value();
}

bool X11Scene::StartHost(const QStringList &setup, bool expectTap, const QStringList &arguments,
                         std::map<std::string, std::string> environment)
{
    std::map<std::string, std::string> full = Environment();
    for (const auto &[name, value] : environment) {
        // An empty value removes the variable from the inherited environment instead of setting it
        // empty: {"X", ""} drops X, while {"X", "1"} sets it.
        if (value.empty())
            full.erase(name);
        else
            full[name] = value;
    }
    if (!m_host.Start(QStringLiteral(TAVRENK_TRIGGER_HOST), arguments, full))
        return false;
    // Setup commands go out only after the host announces itself, and each one must be answered by
    // a line starting with "set ".
    if (!m_host.WaitForLine(QStringLiteral("^host-ready")))
        return false;
    for (const QString &line : setup) {
        if (!Ask(line, QStringLiteral("^set ")))
            return false;
    }
    // The answer must carry the expected tap flag: with expectTap false only "started tap=0"
    // matches, and StartHost succeeds only if a matching line arrives.
    return Ask(QStringLiteral("start"), QStringLiteral("^started tap=%1").arg(expectTap ? 1 : 0)).has_value();
}

std::optional<QString> X11Scene::Ask(const QString &command, const QString &answerPattern)
{
    m_host.Send(command);
    return m_host.WaitForLine(answerPattern);
}

QStringList X11Scene::RecorderButtonLines()
{
    return m_recorder.LinesAfterCursor().filter(QRegularExpression(QStringLiteral("^(press|release) ")));
}

bool X11Scene::Probe(int x, int y)
{
    const QByteArray name = m_server->AppDisplay().toLocal8Bit();
    // A separate connection, so the checks below are made by a client that is neither the driver
    // nor the recorder.
    Display *display = XOpenDisplay(name.constData());
    if (!display) {
        ADD_FAILURE() << "probe: cannot open " << name.constData();
        return false;
    }
    bool ok = true;
    const Window root = DefaultRootWindow(display);
    Window rootReturn = 0, child = 0;
    int rootX = 0, rootY = 0, windowX = 0, windowY = 0;
    unsigned mask = 0;
    XQueryPointer(display, root, &rootReturn, &child, &rootX, &rootY, &windowX, &windowY, &mask);
    // The core pointer's state mask is checked for buttons 1 to 5.
    const unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    if (mask & buttons) {
        ADD_FAILURE() << "probe: the core pointer has buttons down, mask 0x" << std::hex << mask;
        ok = false;
    }
    int count = 0;
    // Each XI2 slave pointer is checked on its own, going through every bit of its button mask; a
    // mask_len of 1 covers bits 0 to 7.
    if (XIDeviceInfo *devices = XIQueryDevice(display, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            if (devices[i].use != XISlavePointer)
                continue;
            for (int k = 0; k < devices[i].num_classes; ++k) {
                if (devices[i].classes[k]->type != XIButtonClass)
                    continue;
                const auto *buttonClass = reinterpret_cast<const XIButtonClassInfo *>(devices[i].classes[k]);
                for (int b = 0; b < buttonClass->state.mask_len * 8; ++b) {
                    if (XIMaskIsSet(buttonClass->state.mask, b)) {
                        ADD_FAILURE() << "probe: slave " << devices[i].name << " has button " << b << " down";
                        ok = false;
                    }
                }
            }
        }
        XIFreeDeviceInfo(devices);
    }
    // The grab succeeds only if no other client holds the pointer; on success it is released at
    // once.
    const int grab
        = XGrabPointer(display, root, False, ButtonPressMask, GrabModeAsync, GrabModeAsync, None, None, CurrentTime);
    if (grab != GrabSuccess) {
        ADD_FAILURE() << "probe: a third client cannot grab the pointer (" << grab << ")";
        ok = false;
    } else {
        XUngrabPointer(display, CurrentTime);
    }
    // XSync makes the server handle the ungrab before the connection closes.
    XSync(display, False);
    XCloseDisplay(display);

    // Earlier recorder lines are skipped so that only this click's lines can match, and the button
    // is held for 30 ms.
    m_driver->MoveTo(x, y);
    m_recorder.SkipToEnd();
    m_driver->Click(1, 30);
    // The press must come with no buttons down (state 0x0), and the release with only Button1Mask
    // (0x100) set.
    const std::optional<QString> press = m_recorder.WaitForLine(QStringLiteral("^press b=1 .*state=0x0 "));
    const std::optional<QString> release = m_recorder.WaitForLine(QStringLiteral("^release b=1 .*state=0x100 "));
    if (!press || !release) {
        // Only the last 600 characters of the recorder's lines, joined with '|', go into the
        // failure.
        ADD_FAILURE() << "probe: a left click did not reach the recorder cleanly; it got: "
                      << m_recorder.Lines().join(QLatin1Char('|')).right(600).toStdString();
        ok = false;
    }
    return ok;
}
