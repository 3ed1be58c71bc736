// The program side of the X11 trigger tests: a Qt application on the test's display that runs the real
// TriggerService. It takes one command per line on standard input and prints what happened, one line each.
// Its OnTrigger maps a small stand-in window at the pointer, as the panel would.
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "platform/EventTap.h"
#include "platform/x11/X11Platform.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QSocketNotifier>
#include <QTest>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <thread>
#include <unistd.h>

namespace {

// Prints one line and flushes at once, so a test reading the pipe sees each reply as soon as it
// happens rather than when a buffer fills.
void Say(const QString &line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// A frameless window outside the window manager's control, 100 by 60, that reports every press on
// it with the button as Qt's integer value (Qt::RightButton prints b=2).
class StandIn : public QWidget
{
public:
    StandIn()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
        resize(100, 60);
    }

protected:
    void mousePressEvent(QMouseEvent *event) override
    {
        Say(QStringLiteral("standin-press b=%1").arg(static_cast<int>(event->button())));
    }
};

// Only built with --widget, where it covers the primary screen and reports context-menu requests
// with their global position and every press, so a test can tell what reached an application under
// the pointer.
class Underneath : public QWidget
{
public:
    Underneath()
        : QWidget(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::X11BypassWindowManagerHint)
    {
    }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        Say(QStringLiteral("context-menu x=%1 y=%2").arg(event->globalPos().x()).arg(event->globalPos().y()));
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        Say(QStringLiteral("widget-press b=%1").arg(static_cast<int>(event->button())));
    }
};

}

int main(int argc, char **argv)
{
    // Without DISPLAY the offscreen platform lets the host start at all; the choice has to be set
    // before QApplication is built, since the platform is picked in its constructor.
    if (qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    else
        qputenv("QT_QPA_PLATFORM", "xcb");
    // Runs before the QApplication exists.
    X11Platform::Install();
    QApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();

    StandIn standIn;
    std::unique_ptr<Underneath> underneath;
    if (arguments.contains(QStringLiteral("--widget"))) {
        underneath = std::make_unique<Underneath>();
        underneath->setGeometry(QGuiApplication::primaryScreen()->geometry());
        // Waiting for exposure puts the widget on screen before the service can start and before
        // host-ready is printed.
        underneath->show();
        (void)QTest::qWaitForWindowExposed(underneath.get());
    }

    TriggerService service;
    // Reads the pointer location, prints it, then moves the StandIn's top-left corner there and
    // shows it.
    service.OnTrigger = [&] {
        const QPointF at = EventTap::PointerLocation();
        Say(QStringLiteral("trigger x=%1 y=%2").arg(at.x()).arg(at.y()));
        standIn.move(at.toPoint());
        standIn.show();
    };
    service.OnRelease = [] { Say(QStringLiteral("release")); };
    service.OnHotkey = [] { Say(QStringLiteral("hotkey")); };

    // Reading standard input through the event loop lets commands interleave with X events instead
    // of blocking the main thread.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
        char buffer[256];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // End of input or a read error disposes the service and exits with 0, like quit but
        // without printing bye.
        if (n <= 0) {
            service.Dispose();
            QCoreApplication::exit(0);
            return;
        }
        pending.append(buffer, n);
        qsizetype end;
        // Only complete lines run; a partial one stays in pending for the next read, so
        // "start\nsto" runs start and keeps "sto".
        while ((end = pending.indexOf('\n')) >= 0) {
            const QStringList words = QString::fromUtf8(pending.left(end)).split(u' ', Qt::SkipEmptyParts);
            pending.remove(0, end + 1);
            // A blank line yields an empty command, and like any unknown word it matches nothing
            // and prints nothing.
            const QString command = words.value(0);
            if (command == QLatin1String("start")) {
                service.Start();
                // Each of start, stop and retry answers with whether the service holds a tap now,
                // as 1 or 0.
                Say(QStringLiteral("started tap=%1").arg(service.HasTap() ? 1 : 0));
            } else if (command == QLatin1String("stop")) {
                service.Stop();
                Say(QStringLiteral("stopped tap=%1").arg(service.HasTap() ? 1 : 0));
            } else if (command == QLatin1String("retry")) {
                service.RetryTap();
                Say(QStringLiteral("retried tap=%1").arg(service.HasTap() ? 1 : 0));
            } else if (command == QLatin1String("trusted")) {
                Say(QStringLiteral("trusted %1").arg(TriggerService::AXIsProcessTrusted() ? 1 : 0));
            } else if (command == QLatin1String("pointer")) {
                const QPointF at = EventTap::PointerLocation();
                Say(QStringLiteral("pointer x=%1 y=%2").arg(at.x()).arg(at.y()));
            } else if (command == QLatin1String("hide")) {
                standIn.hide();
                Say(QStringLiteral("hidden"));
            } else if (command == QLatin1String("block")) {
                // The main thread busy, as under a slow clipboard owner or a modal loop.
                Say(QStringLiteral("blocking"));
                // Sleeps on the main thread, so no events are handled meanwhile; a missing or
                // non-numeric duration gives 0 ms.
                std::this_thread::sleep_for(std::chrono::milliseconds(words.value(1).toInt()));
                Say(QStringLiteral("unblocked"));
            } else if (command == QLatin1String("failing-hold-time")) {
                // The reader always throws, letting tests see how the service copes when the hold
                // time cannot be read.
                service.SetHoldTimeReaderForTesting([]() -> int { throw std::runtime_error("unreadable"); });
                Say(QStringLiteral("ok"));
            } else if (command == QLatin1String("set")) {
                // set <hold|long|button|hotkey> <value> [<modifiers>]: the preferences, as the preferences window
                // would write them.
                const QString key = words.value(1);
                // A missing value reads as 0; for long any nonzero value turns it on, and hotkey
                // also takes the fourth word as its modifiers.
                const int value = words.value(2).toInt();
                if (key == QLatin1String("hold"))
                    Settings::SetTriggerLongRightClickHoldMs(value);
                else if (key == QLatin1String("long"))
                    Settings::SetTriggerLongRightClick(value != 0);
                else if (key == QLatin1String("button"))
                    Settings::SetTriggerMouseButton(value);
                else if (key == QLatin1String("hotkey"))
                    Settings::SetTriggerHotkey({ value, words.value(3).toInt() });
                // Answers with the key even when it matched none of the four.
                Say(QStringLiteral("set %1").arg(key));
            } else if (command == QLatin1String("quit")) {
                service.Dispose();
                Say(QStringLiteral("bye"));
                QCoreApplication::exit(0);
                return;
            }
        }
    });
    Say(QStringLiteral("host-ready"));
    return app.exec();
}
