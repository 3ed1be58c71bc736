/*
 * Runs a program through QProcess and collects its standard output while polling until it ends or
 * the deadline passes.
 */
#include "ProgramOutput.h"

#include "WaitUntil.h"

#include <QProcess>

std::optional<QByteArray> ProgramOutput(const QString &program, const QStringList &arguments,
                                        std::chrono::milliseconds deadline)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(program, arguments);
    QByteArray output;
    const bool finished = WaitUntil(
        [&] {
            output += process.readAllStandardOutput();
            return process.state() == QProcess::NotRunning;
        },
        deadline);
    // Reads what arrived between the last poll and the end, so the tail of the output is not lost.
    output += process.readAllStandardOutput();
    // At the deadline the process is killed and waited for, so it does not outlive the call.
    if (!finished) {
        process.kill();
        process.waitForFinished();
        return std::nullopt;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return std::nullopt;
    return output;
}
