#include "TestMain.h"
#include "TestWebServer.h"

#include <QCoreApplication>

#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char **argv)
{
    PrepareTestProcess();
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    // Every web request of the tests goes to this local server.
    StartSharedTestWebServer();
    ::testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    StopSharedTestWebServer();
    return status;
}
