#include "OwnXvfbMain.h"

#include "TestMain.h"
#include "XvfbServer.h"

#include <QApplication>

#include <gmock/gmock.h>

#include <clocale>
#include <cstdio>
#include <cstring>

int RunTestsOnOwnXvfb(int argc, char **argv, const OwnXvfbOptions &options)
{
    PrepareTestProcess();
    bool listing = false;
    for (int i = 1; i < argc; ++i)
        listing = listing || std::strcmp(argv[i], "--gtest_list_tests") == 0;
    if (listing) {
        ::testing::InitGoogleMock(&argc, argv);
        return RUN_ALL_TESTS();
    }
    // A case that needs another screen (a laptop's 1280×800) gets its own ctest entry with this variable.
    int width = 1280, height = 1024;
    if (const QByteArray size = qgetenv("TAVRENK_TEST_SCREEN_SIZE"); !size.isEmpty())
        std::sscanf(size.constData(), "%dx%d", &width, &height);
    XvfbServer::Options server;
    server.Width = width;
    server.Height = height;
    // A case that needs a server without some extension gets its own ctest entry with "-extension NAME" here.
    server.ExtraArguments
        = qEnvironmentVariable("TAVRENK_TEST_XVFB_ARGUMENTS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    XvfbServer xvfb(server);
    if (!xvfb.IsRunning()) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(xvfb.Error()));
        return 1;
    }
    qputenv("DISPLAY", xvfb.Display().toLocal8Bit());
    qputenv("QT_QPA_PLATFORM", "xcb");
    for (const char *name : { "QT_QPA_PLATFORMTHEME", "WAYLAND_DISPLAY", "XDG_SESSION_TYPE" })
        qunsetenv(name);
    if (options.HideDesktopName)
        qunsetenv("XDG_CURRENT_DESKTOP");
    int status = 0;
    {
        QApplication app(argc, argv);
        QApplication::setQuitOnLastWindowClosed(options.QuitOnLastWindowClosed);
        std::setlocale(LC_NUMERIC, "C");
        ::testing::InitGoogleMock(&argc, argv);
        status = RUN_ALL_TESTS();
    }
    return status;
}
