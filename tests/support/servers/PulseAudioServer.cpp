/*
 * Starts a private pulseaudio daemon as a child process with an environment cut off from the
 * user's session, waits until its unix socket appears, and only then points PULSE_SERVER at that
 * socket. The previous PULSE_SERVER is saved first, so the destructor can restore or unset it and
 * then stop the daemon. Any failure is kept as error text and returns early, which leaves
 * PULSE_SERVER as it was.
 */
#include "PulseAudioServer.h"

#include "WaitUntil.h"

#include <QFileInfo>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <csignal>
#include <sys/prctl.h>

namespace {
// The daemon starts in well under a second; a loaded CI machine gets far more.
constexpr std::chrono::seconds StartDeadline { 20 };
}

PulseAudioServer::PulseAudioServer(const QString &home, const QString &runtimeDir)
{
    // Both lines run before any early return, so the destructor restores correctly even when
    // startup fails; the flag tells an unset variable from one set to an empty value.
    m_hadServer = qEnvironmentVariableIsSet("PULSE_SERVER");
    m_savedServer = qgetenv("PULSE_SERVER");
    const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
    if (program.isEmpty()) {
        m_error = QStringLiteral("pulseaudio is not installed");
        return;
    }
    // The appearance of this socket file is the readiness signal that WaitUntil polls below.
    const QString socket = runtimeDir + QStringLiteral("/tavrenk-test-pulse");

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    // With this removed, XDG-style config lookups fall back to paths under the given HOME.
    environment.remove(QStringLiteral("XDG_CONFIG_HOME"));
    // Neither reach for the user's session bus nor start one for a display.
    environment.remove(QStringLiteral("DISPLAY"));
    // A bus address that cannot exist makes any bus connection attempt fail instead of reaching a
    // real bus.
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent"));
    m_process.setProcessEnvironment(environment);
    // Merged, so the readAll below gets the daemon's stderr log for the error text.
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    // Runs in the child before exec: if the test process dies without running the destructor, the
    // kernel kills the daemon.
    m_process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // It runs in the foreground so QProcess owns its pid, never exits when idle, and loads only
    // the anonymous native protocol on the private socket and one null sink.
    m_process.start(program,
                    { QStringLiteral("-n"), QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
                      QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"), QStringLiteral("-L"),
                      QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socket,
                      QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=tavrenk_test") });
    if (!m_process.waitForStarted()) {
        m_error = QStringLiteral("pulseaudio did not start: ") + m_process.errorString();
        return;
    }
    // Stops early when the daemon dies, so a crash is not mistaken for a slow start; the check
    // below tells the two outcomes apart.
    const bool ready = WaitUntil(
        [&] { return QFileInfo(socket).exists() || m_process.state() == QProcess::NotRunning; }, StartDeadline);
    if (!ready || m_process.state() == QProcess::NotRunning) {
        // Gives a dying daemon up to a second to finish writing, so readAll can collect its last
        // output.
        m_process.waitForFinished(1000);
        m_error = QStringLiteral("pulseaudio did not come up: ") + QString::fromLocal8Bit(m_process.readAll());
        return;
    }
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + socket));
}

PulseAudioServer::~PulseAudioServer()
{
    if (m_hadServer)
        qputenv("PULSE_SERVER", m_savedServer);
    else
        qunsetenv("PULSE_SERVER");
    // A polite SIGTERM first, then SIGKILL if it is still alive after five seconds.
    if (m_process.state() != QProcess::NotRunning) {
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}
