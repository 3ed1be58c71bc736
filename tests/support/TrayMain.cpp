#include "OwnXvfbMain.h"

// Tray tests: the tray item is a widgets class with no window of its own, and it speaks to the private session
// bus the test command starts.
int main(int argc, char **argv)
{
    return RunTestsOnOwnXvfb(argc, argv, { .HideDesktopName = true, .QuitOnLastWindowClosed = false });
}
