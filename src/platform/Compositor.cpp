#include "platform/Compositor.h"

#include "platform/x11/X11Session.h"

#include <QGuiApplication>

bool Compositor::IsRunning()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return X11Session::HasCompositingManager();
}
