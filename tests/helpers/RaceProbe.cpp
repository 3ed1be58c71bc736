// Under ThreadSanitizer: starts a child process the way the tests do (QProcess), then races on an int of its own
// between a new thread and a handler of Qt's event loop, and quits. ThreadSanitizer must report the race with the
// options and suppressions the sanitizer runs use.
#include <QCoreApplication>
#include <QProcess>
#include <QTimer>

#include <thread>

namespace {

int g_unguarded = 0;

[[gnu::noinline]] void RaceProbeWritesUnguarded() { g_unguarded = 1; }

[[gnu::noinline]] int RaceProbeReadsUnguarded() { return g_unguarded; }

}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Several threads exist before the child starts, as in a test process.
    std::thread early([] {});
    QProcess child;
    child.start(QStringLiteral("/bin/true"), {});
    const bool ran = child.waitForFinished(30000) && child.exitCode() == 0;
    early.join();
    QTimer::singleShot(0, &app, [ran] {
        std::thread writer(RaceProbeWritesUnguarded);
        const int seen = RaceProbeReadsUnguarded();
        writer.join();
        QCoreApplication::exit(ran && seen >= 0 ? 0 : 2);
    });
    return QCoreApplication::exec();
}
