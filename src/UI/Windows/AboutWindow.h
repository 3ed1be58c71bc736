#pragma once

#include "UI/Widgets/KeptWindow.h"

// The About window: the icon, the name and the version. One window, made on first use and kept; closing hides it.
class AboutWindow : public KeptWindow
{
    Q_OBJECT
public:
    // Shows (making it on first use), raises and activates the one About window.
    static AboutWindow *Show();
    // Tests: deletes the window.
    static void ResetForTesting();

private:
    AboutWindow();
};
