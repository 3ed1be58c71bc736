/*
 * Starts trayer with this process's whole environment, at the top right edge and 24 pixels high.
 * It counts as ready once some client owns the _NET_SYSTEM_TRAY_S0 selection, waiting up to 10
 * seconds.
 */
#include "Trayer.h"

#include "LineProcess.h"
#include "WaitUntil.h"

#include <QProcessEnvironment>

// After the Qt headers: Xlib's macros (None, Bool) would break them.
#include <X11/Xlib.h>

#include <map>
#include <string>

using namespace std::chrono_literals;

namespace Trayer {

bool Start(LineProcess &tray, Display *display)
{
    std::map<std::string, std::string> environment;
    const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    for (const QString &name : system.keys())
        environment[name.toStdString()] = system.value(name).toStdString();
    if (!tray.Start(QStringLiteral("trayer"),
                    { "--edge", "top", "--align", "right", "--height", "24", "--widthtype", "request" }, environment))
        return false;
    const Atom selection = XInternAtom(display, "_NET_SYSTEM_TRAY_S0", False);
    // Any owner counts, not only this trayer: a tray already running on the screen would make this
    // true at once.
    return WaitUntil([&] { return XGetSelectionOwner(display, selection) != None; }, 10s);
}

}
