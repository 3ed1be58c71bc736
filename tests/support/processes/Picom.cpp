#include "Picom.h"

#include "LineProcess.h"
#include "WaitUntil.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPixmap>
#include <QProcessEnvironment>
#include <QScreen>

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would break its headers.
#include <X11/Xlib.h>

#include <map>
#include <string>

using namespace std::chrono_literals;

namespace Picom {

bool Runs(Display *display)
{
    return XGetSelectionOwner(display, XInternAtom(display, "_NET_WM_CM_S0", False)) != None;
}

bool Start(LineProcess &compositor, Display *display)
{
    std::map<std::string, std::string> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : system.keys())
        environment[name.toStdString()] = system.value(name).toStdString();
    return compositor.Start(QStringLiteral("picom"),
                            { QStringLiteral("--backend"), QStringLiteral("xrender"), QStringLiteral("--config"),
                              QStringLiteral("/dev/null") },
                            environment)
        && WaitUntil([&] { return Runs(display); }, 10s);
}

QImage SettledScreen()
{
    QImage current;
    QElapsedTimer unchanged;
    WaitUntil(
        [&] {
            const QImage next = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
            if (next != current) {
                current = next;
                unchanged.start();
            }
            return unchanged.elapsed() >= 150;
        },
        5s);
    return current;
}

void OnBothDesktops(Display *display, const std::function<void(bool composited)> &body)
{
    LineProcess compositor;
    for (const bool composited : { false, true }) {
        SCOPED_TRACE(composited ? "with picom" : "openbox alone");
        if (composited) {
            ASSERT_TRUE(Start(compositor, display));
        }
        body(composited);
        if (::testing::Test::HasFatalFailure())
            return;
    }
    compositor.Stop();
}

}
