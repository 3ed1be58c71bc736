#include "Services/LeftoverFiles.h"
#include "Services/StoragePaths.h"
#include "UI/Widgets/WindowFonts.h"
#include "app/AppDelegate.h"
#include "app/CommandLine.h"
#include "platform/Bundle.h"
#include "platform/DisplayLoss.h"
#include "platform/ExitDeadline.h"
#include "platform/HttpClient.h"
#include "platform/InstanceLock.h"
#include "platform/Pasteboard.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QFile>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <string>
#include <unistd.h>

namespace {

// Connecting and the first answers take milliseconds; a loaded or remote display gets far more.
constexpr std::chrono::seconds DisplayAnswerDeadline { 10 };

int g_signalPipe[2] = { -1, -1 };

void OnTerminationSignal(int)
{
    const int savedErrno = errno;
    const char byte = 1;
    // Only async-signal-safe work here; the event loop does the rest.
    [[maybe_unused]] const auto written = ::write(g_signalPipe[1], &byte, 1);
    errno = savedErrno;
}

bool InstallTerminationSignals()
{
    if (::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return false;
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : { SIGTERM, SIGINT, SIGHUP })
        sigaction(signal, &action, nullptr);
    return true;
}

void OnBrokenPipe(int) { }

// A write to a connection whose peer is gone (the X server ended, a bus or notification server quit) would end the
// process on SIGPIPE before the connection's own watcher can report the loss and let the program end in order; the
// write fails with EPIPE instead. The signal is caught rather than ignored: a caught signal goes back to its default
// in the programs this one starts, so their pipelines still end as usual.
void KeepBrokenPipesFromEndingTheProgram()
{
    struct sigaction action = {};
    action.sa_handler = OnBrokenPipe;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}

}

int main(int argc, char *argv[])
{
    if (const std::optional<int> answered = CommandLine::Handle(argc, argv))
        return *answered;

    KeepBrokenPipesFromEndingTheProgram();

    // libcurl's global set-up must run before any other thread exists.
    HttpClient::GlobalInit();
    // Nothing is made yet: each facility makes its X11 implementation on first use.
    X11Platform::Install();
    // The panel opens at the pointer and the triggers use X11 grabs, so the program always speaks X11.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    const bool x11 = qgetenv("QT_QPA_PLATFORM") == "xcb";
    // Neither xcb nor Qt gives up on a display that takes the connection and never answers.
    std::optional<ExitDeadline> displayDeadline;
    if (x11) {
        displayDeadline.emplace(DisplayAnswerDeadline,
                                "Tavrenk cannot reach the X display " + qgetenv("DISPLAY").toStdString() + ".\n");
    }
    if (x11 && !X11Platform::CanOpenDisplay()) {
        std::fputs(CommandLine::NoDisplayMessage().constData(), stderr);
        return 1;
    }

    // Two copies would poll the same clipboard and overwrite each other's lists.
    QString lockPath;
    try {
        lockPath = StoragePaths::Root() + QStringLiteral("/tavrenk.lock");
    } catch (const StorageError &error) {
        std::fprintf(stderr, "Tavrenk cannot use its storage folder %s: %s\n", qPrintable(error.Path()), error.what());
        return 1;
    }
    switch (InstanceLock::Acquire(lockPath)) {
    case InstanceLock::Result::Acquired: LeftoverFiles::Remove(std::chrono::system_clock::now()); break;
    case InstanceLock::Result::HeldElsewhere: std::fputs("Tavrenk is already running.\n", stdout); return 0;
    case InstanceLock::Result::Failed:
        std::fprintf(stderr, "Tavrenk cannot lock %s: %s\n", qPrintable(lockPath), std::strerror(errno));
        return 1;
    }

    QApplication app(argc, argv);
    displayDeadline.reset();
    DisplayLoss::SetHandler([] {
        AppDelegate::ShutDownAfterDisplayLoss();
        InstanceLock::Release();
        std::fputs("Tavrenk lost its X display.\n", stderr);
        std::fflush(stderr);
        // Unwinding would close windows and free X resources on a dead connection, and join threads that may be
        // waiting on it: everything worth keeping is on disk now, and the kernel frees the rest.
        std::_Exit(1);
    });
    if (x11) {
        X11Platform::WatchDisplayLoss();
        // The clipboard reader has an X connection of its own; its loss is the display's loss too.
        Pasteboard::Shared().SetConnectionLostHandler([] { DisplayLoss::Report(); });
    }
    QApplication::setApplicationName(QStringLiteral("Tavrenk"));
    QApplication::setApplicationVersion(Bundle::ShortVersion());
    QApplication::setDesktopFileName(QStringLiteral("tavrenk"));
    QApplication::setQuitOnLastWindowClosed(false);
    // Qt switched to the user's locale; C number parsing inside libraries must stay locale-independent.
    std::setlocale(LC_NUMERIC, "C");
    Bundle::CaptureExecutablePath(QApplication::applicationFilePath());
    QApplication::setFont(WindowFonts::System());

    AppDelegate delegate;

    if (InstallTerminationSignals()) {
        auto *notifier = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, &app);
        QObject::connect(notifier, &QSocketNotifier::activated, &app, [] {
            char buffer[16];
            while (::read(g_signalPipe[0], buffer, sizeof buffer) > 0) { }
            AppDelegate::QuitApp();
        });
    }

    QTimer::singleShot(0, &delegate, [&delegate] { delegate.DidFinishLaunching(); });
    // A session manager's request to save is never cancelled: there is nothing unsaved.
    QObject::connect(&app, &QGuiApplication::commitDataRequest, &app, [](QSessionManager &) {});
    // The autostart entry ("Start Tavrenk at login") is how the program comes back at login; a session manager
    // that restored it as well would start a second copy. A restore it makes anyway meets the lock.
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app,
                     [](QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); });

    const QString readyFile = qEnvironmentVariable("TAVRENK_READY_FILE");
    if (!readyFile.isEmpty()) {
        QTimer::singleShot(0, &app, [readyFile] {
            QFile file(readyFile);
            if (file.open(QIODevice::WriteOnly))
                file.write("ready\n");
        });
    }

    QApplication::exec();
    AppDelegate::ShutDown();
    return 0;
}
