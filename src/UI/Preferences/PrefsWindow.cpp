/*
 * Gives KeptWindow the fixed size and title, and turns its hide hook into the WillClose signal.
 */
#include "UI/Preferences/PrefsWindow.h"

PrefsWindow::PrefsWindow()
    : KeptWindow(Width, Height, QStringLiteral("Preferences"))
{
}

void PrefsWindow::WillHide() { Q_EMIT WillClose(); }
