#include "TestMain.h"
#include "TestWebServer.h"

#include <QApplication>
#include <QFont>
#include <QStyleFactory>

#include <gmock/gmock.h>

#include <clocale>

int main(int argc, char **argv)
{
    PrepareTestProcess();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The desktop's theme and style would change sizes and colours between machines.
    qunsetenv("QT_QPA_PLATFORMTHEME");
    qunsetenv("QT_STYLE_OVERRIDE");
    QApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(13);
    QApplication::setFont(font);
    // Every web request of the tests goes to this local server.
    StartSharedTestWebServer();
    ::testing::InitGoogleMock(&argc, argv);
    const int status = RUN_ALL_TESTS();
    StopSharedTestWebServer();
    return status;
}
