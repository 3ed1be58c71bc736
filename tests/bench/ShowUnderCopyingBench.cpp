// The panel shown while the clipboard keeps changing: the real program on a private desktop (Xvfb, openbox, a
// text field in front), a new xclip copy every 200 ms, and a long right press every 2.4 s followed by Escape or
// a digit (the clipboard section is open at each show, so a digit pastes its row into the field; Escape folds
// the section, a second one hides the panel). Prints how many presses showed the panel, how long after the press,
// and what the program said around each press that showed none. Never judges a figure.
//   --seconds=N     how long (default 15)
//   --program=PATH  another tavrenk binary (default: this build's)
//   --hasty         drives as a hasty script would: the key goes as soon as the panel is mapped, without waiting
//                   for it to hold the keyboard, and is never repeated; a press counts as shown only when the
//                   panel appears (was hidden before the press)
//   --escape-only   Escape after every press, never a digit
//   --sections-closed  no section open at a show (the default settings): Escape then hides at once, and a digit
//                   has no row to act on
#include "AppProcess.h"
#include "BenchFigures.h"
#include "BenchSession.h"
#include "ClipOwner.h"
#include "LineProcess.h"
#include "PanelWindows.h"
#include "QuietOpenbox.h"
#include "XTestDriver.h"

#include "Services/Settings.h"
#include "platform/UserDefaults.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QThread>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr qint64 CopyEveryMs = 200;
constexpr qint64 PressEveryMs = 2400;
// A press whose panel has not shown by then counts as lost, as in the field report.
constexpr qint64 LostAfterMs = 3000;

std::map<std::string, std::string> Environment()
{
    auto environment = AppProcess::BaseEnvironment();
    for (const char *name :
         { "DISPLAY", "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR" }) {
        if (const char *value = std::getenv(name))
            environment[name] = value;
    }
    // What the program decides about each press, with the time, for the presses that show nothing.
    environment["QT_LOGGING_RULES"] = "tavrenk.triggers.debug=true";
    environment["QT_MESSAGE_PATTERN"] = "%{time process} %{category}: %{message}";
    return environment;
}

// xclip as people run it: forks into the background and serves the copy until the next one takes it.
class Copier
{
public:
    void Copy(const QByteArray &text)
    {
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("xclip"), { QStringLiteral("-selection"), QStringLiteral("clipboard") });
        process->write(text);
        process->closeWriteChannel();
        m_running.push_back(std::move(process));
        m_running.remove_if([](const auto &p) { return p->state() == QProcess::NotRunning; });
    }

private:
    std::list<std::unique_ptr<QProcess>> m_running;
};

bool PanelShown(Display *display, long pid)
{
    PanelWindows::GoneWindowsIgnored ignored;
    return PanelWindows::Frame(display, pid).has_value();
}

bool KeyboardWith(Display *display, long pid)
{
    PanelWindows::GoneWindowsIgnored ignored;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(display, &focus, &revert);
    return focus != None && focus != PointerRoot
        && PanelWindows::CardinalProperty(display, focus, "_NET_WM_PID") == pid;
}

// The program's lines whose time (seconds since its start) lies within [from, to].
void PrintLines(const QByteArray &output, double from, double to)
{
    for (const QByteArray &line : output.split('\n')) {
        bool ok = false;
        const double at = line.trimmed().split(' ').value(0).toDouble(&ok);
        if (ok && at >= from && at <= to)
            std::printf("    %s\n", line.constData());
    }
}

int Run(int seconds, const QString &program, bool hasty, bool escapeOnly)
{
    const auto environment = Environment();
    QuietOpenbox wm;
    if (!wm.Start(environment)) {
        std::fprintf(stderr, "openbox did not start\n");
        return 1;
    }
    Display *display = XOpenDisplay(nullptr);
    XTestDriver hand(QString::fromLocal8Bit(qgetenv("DISPLAY")));
    LineProcess field;
    if (!display || !hand.IsOpen()
        || !field.Start(ClipOwner::HelperPath(QStringLiteral("paste_target")), {}, environment)
        || !field.WaitForLine(QStringLiteral("^window:"))) {
        std::fprintf(stderr, "the desktop is not ready\n");
        return 1;
    }
    AppProcess app(program);
    if (!app.Start(environment)) {
        std::fprintf(stderr, "the program did not start\n");
        return 1;
    }
    QElapsedTimer appClock;
    appClock.start();
    const long pid = long(app.Pid());

    enum class State { Idle, Holding, WaitingForKeyboard, WaitingForHide };
    State state = State::Idle;
    Copier copier;
    int copies = 0;
    int presses = 0;
    std::vector<double> delays;
    std::vector<double> keyboardWaits;
    std::vector<double> hideWaits;
    std::vector<qint64> lost;
    qint64 nextCopy = 0;
    // The program needs a moment to take the buttons.
    qint64 nextPress = 3000;
    qint64 pressedAt = 0;
    qint64 stepAt = 0;
    bool shownBefore = false;
    int escapes = 0;
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < seconds * 1000 || state != State::Idle) {
        const qint64 now = clock.elapsed();
        if (now >= nextCopy) {
            copier.Copy(QByteArray("copy number ") + QByteArray::number(++copies));
            nextCopy += CopyEveryMs;
        }
        switch (state) {
        case State::Idle:
            if (now >= nextPress && now < seconds * 1000) {
                hand.MoveTo(400 + (presses % 4) * 120, 300 + (presses % 3) * 100);
                shownBefore = PanelShown(display, pid);
                hand.Button(3, true);
                pressedAt = clock.elapsed();
                ++presses;
                state = State::Holding;
            }
            break;
        case State::Holding:
            if (PanelShown(display, pid) && !(hasty && shownBefore)) {
                delays.push_back(double(clock.elapsed() - pressedAt));
                hand.Button(3, false);
                stepAt = clock.elapsed();
                state = State::WaitingForKeyboard;
            } else if (now - pressedAt > LostAfterMs) {
                lost.push_back(pressedAt);
                hand.Button(3, false);
                const double pressedOnAppClock = double(appClock.elapsed() - (now - pressedAt)) / 1000.0;
                std::printf("Press %d at %.3f s (program time) showed no panel within %lld ms; the program said:\n",
                            presses, pressedOnAppClock, static_cast<long long>(LostAfterMs));
                PrintLines(app.Output(), pressedOnAppClock - 2.5, pressedOnAppClock + 3.5);
                stepAt = clock.elapsed();
                state = State::WaitingForHide;
            }
            break;
        case State::WaitingForKeyboard:
            if (hasty || KeyboardWith(display, pid) || now - stepAt > 2000) {
                keyboardWaits.push_back(double(now - stepAt));
                const char *key = presses % 2 || escapeOnly ? "Escape" : "1";
                hand.Key(key, true);
                hand.Key(key, false);
                stepAt = clock.elapsed();
                state = State::WaitingForHide;
            }
            break;
        case State::WaitingForHide:
            if (hasty) {
                if (!PanelShown(display, pid) || now - stepAt > 500) {
                    hideWaits.push_back(double(now - stepAt));
                    nextPress = pressedAt + PressEveryMs;
                    state = State::Idle;
                }
            } else if (PanelShown(display, pid) && now - stepAt > 400 && escapes < 5) {
                // Escape first folds the open sections; the next one hides.
                hand.Key("Escape", true);
                hand.Key("Escape", false);
                stepAt = clock.elapsed();
                ++escapes;
            } else if (!PanelShown(display, pid) || now - stepAt > 5000) {
                escapes = 0;
                hideWaits.push_back(double(now - stepAt));
                nextPress = pressedAt + PressEveryMs;
                state = State::Idle;
            }
            break;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
        QThread::usleep(500);
    }
    std::printf("Panel under steady copying: %d presses over %d s, %zu showed the panel (median %.0f ms after the "
                "press), %zu showed none within %lld ms; %d xclip copies\n",
                presses, seconds, delays.size(), Median(delays).value_or(0), lost.size(),
                static_cast<long long>(LostAfterMs), copies);
    std::printf("  keyboard with the panel after %.0f ms (median), panel gone after the key %.0f ms (median)\n",
                Median(keyboardWaits).value_or(0), Median(hideWaits).value_or(0));
    app.Signal(SIGTERM);
    app.WaitForExit();
    XCloseDisplay(display);
    return 0;
}

}

int main(int argc, char **argv)
{
    int seconds = 15;
    QString program = QStringLiteral(TAVRENK_BINARY);
    bool hasty = false;
    bool escapeOnly = false;
    bool sectionsClosed = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--seconds=", 10) == 0)
            seconds = std::max(1, std::atoi(argv[i] + 10));
        else if (std::strncmp(argv[i], "--program=", 10) == 0)
            program = QString::fromLocal8Bit(argv[i] + 10);
        else if (std::strcmp(argv[i], "--hasty") == 0)
            hasty = true;
        else if (std::strcmp(argv[i], "--escape-only") == 0)
            escapeOnly = true;
        else if (std::strcmp(argv[i], "--sections-closed") == 0)
            sectionsClosed = true;
    }
    BenchSession session(1280, 800);
    if (!session.IsReady())
        return 1;
    QCoreApplication app(argc, argv);
    Settings::SetWelcomeShown(true);
    // The clipboard section open, so that a digit pastes one of its rows.
    if (!sectionsClosed)
        Settings::SetDefaultExpandedSections(1);
    UserDefaults::Standard().Synchronize();
    return Run(seconds, program, hasty, escapeOnly);
}
