#include "TestMain.h"
#include "XvfbServer.h"

#include <QApplication>

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <memory>

// Tests that need the real X clipboard, keyboard focus or desktop services: the process gets its own Xvfb and
// a GUI application (with widgets) on it through xcb. ctest runs each test case in a process of its own, so every case starts
// from a fresh server.
int main(int argc, char **argv)
{
    PrepareTestProcess();
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (listing) {
        ::testing::InitGoogleMock(&argc, argv);
        return RUN_ALL_TESTS();
    }
    XvfbServer xvfb;
    if (!xvfb.IsRunning()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(xvfb.Error()));
        return 1;
    }
    qputenv("DISPLAY", xvfb.Display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("WAYLAND_DISPLAY");
    qunsetenv("XDG_SESSION_TYPE");
    int status = 0;
    {
        QApplication app(argc, argv);
        std::setlocale(LC_NUMERIC, "C");
        ::testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
