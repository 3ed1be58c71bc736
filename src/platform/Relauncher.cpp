/*
 * Builds and starts a detached shell that polls a process id with kill -0 and then execs a program
 * in its place; StartAfterThisProcess supplies this process's id and the program path. One mutex
 * guards two test overrides, the shell path and the target. Each is copied into a local under the
 * lock, so starting the process never holds it.
 */
#include "platform/Relauncher.h"

#include "platform/Bundle.h"

#include <QCoreApplication>
#include <QProcess>

#include <mutex>

namespace Relauncher {

namespace {

// "$1" is the process id and "$2" the program; the loop looks every 0.2 s.
const char WaitThenExec[] = "while kill -0 \"$1\" 2>/dev/null; do sleep 0.2; done; exec \"$2\"";

std::mutex g_mutex;
QString g_shell;
QString g_target;

}

std::optional<QString> StartAfter(qint64 processId, const QString &executable, qint64 *shellId)
{
    QString shell;
    {
        std::lock_guard lock(g_mutex);
        shell = g_shell.isEmpty() ? QStringLiteral("/bin/sh") : g_shell;
    }
    if (executable.isEmpty())
        return QStringLiteral("The program's own path is not known.");
    QProcess process;
    process.setProgram(shell);
    // "$0" names the script in the shell's messages.
    process.setArguments({ QStringLiteral("-c"), QString::fromLatin1(WaitThenExec), QStringLiteral("tavrenk-relaunch"),
                           QString::number(processId), executable });
    qint64 id = 0;
    // On failure the caller gets QProcess's error text and `shellId` is never written.
    if (!process.startDetached(&id))
        return process.errorString();
    if (shellId)
        *shellId = id;
    return std::nullopt;
}

std::optional<QString> StartAfterThisProcess()
{
    QString target;
    {
        std::lock_guard lock(g_mutex);
        target = g_target;
    }
    // An empty override, the state until a test sets one, means the real executable.
    if (target.isEmpty())
        target = Bundle::ExecutablePath();
    return StartAfter(QCoreApplication::applicationPid(), target);
}

void SetShellForTesting(const QString &shell)
{
    std::lock_guard lock(g_mutex);
    g_shell = shell;
}

void SetTargetForTesting(const QString &executable)
{
    std::lock_guard lock(g_mutex);
    g_target = executable;
}

}
