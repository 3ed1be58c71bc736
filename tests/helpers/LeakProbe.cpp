// Leaks one block from inside Qt's event loop (which runs on GLib's), then quits: LeakSanitizer must still report
// it through the suppressions the sanitizer runs use.
#include <QCoreApplication>
#include <QTimer>

#include <cstdlib>
#include <cstring>

namespace {

// Written through a volatile pointer so that the compiler cannot drop the allocation.
char *volatile g_forgotten = nullptr;

[[gnu::noinline]] void LeakProbeForgetsABlock()
{
    g_forgotten = static_cast<char *>(std::malloc(77));
    std::memset(g_forgotten, 1, 77);
    g_forgotten = nullptr;
}

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTimer::singleShot(0, &app, [] {
        LeakProbeForgetsABlock();
        QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}
