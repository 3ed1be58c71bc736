#include "TestMain.h"
#include "XvfbServer.h"

#include <QApplication>

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <cstring>

// Tray tests: their own Xvfb, a widgets application on it through xcb (the tray item is a widgets class), and
// the private session bus the test command starts.
int main(int argc, char **argv)
{
    PrepareTestProcess();
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) {
            ::testing::InitGoogleMock(&argc, argv);
            return RUN_ALL_TESTS();
        }
    }
    XvfbServer xvfb;
    if (!xvfb.IsRunning()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(xvfb.Error()));
        return 1;
    }
    qputenv("DISPLAY", xvfb.Display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const char *name : { "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP" })
        qunsetenv(name);
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        std::setlocale(LC_NUMERIC, "C");
        ::testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
