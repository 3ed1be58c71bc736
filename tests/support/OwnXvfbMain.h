#pragma once

// The main of a test binary whose cases need a real X server: each test process gets its own Xvfb and a widgets
// application on it through xcb (ctest runs every case in a process of its own, so each starts from a fresh
// server). Listing the tests starts no server. The screen is 1280×1024 unless TAVRENK_TEST_SCREEN_SIZE says
// otherwise ("1280x800"); TAVRENK_TEST_XVFB_ARGUMENTS adds arguments to the server's ("-extension MIT-SHM").
struct OwnXvfbOptions
{
    // Also hide the desktop's name, so nothing picks desktop-specific behaviour from the developer's session.
    bool HideDesktopName = false;
    // Tests whose objects live without a window (a tray item) must not end the application with the last one.
    bool QuitOnLastWindowClosed = true;
};

int RunTestsOnOwnXvfb(int argc, char **argv, const OwnXvfbOptions &options);
