#include "OwnXvfbMain.h"

#include <QByteArray>
#include <QtGlobal>

// Accessibility tests: the program's accessibility bridge is on, as on a desktop where a screen reader runs, and
// the test command gives the binary a private session bus on which each case starts the accessibility bus.
int main(int argc, char **argv)
{
    qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", QByteArrayLiteral("1"));
    return RunTestsOnOwnXvfb(argc, argv, {});
}
