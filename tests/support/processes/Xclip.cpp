/*
 * Drives the xclip program. Copy starts it in verbose mode and feeds it the data on standard
 * input, and the wait helpers poll its state. Errors accumulates its standard error, and Paste
 * runs a separate xclip -o through ProgramOutput. Arguments picks the clipboard selection and adds
 * -t only for a non-empty type.
 */
#include "Xclip.h"

#include "ProgramOutput.h"
#include "WaitUntil.h"

#include <QStandardPaths>

namespace {

QString Program() { return QStandardPaths::findExecutable(QStringLiteral("xclip")); }

QStringList Arguments(const QString &type)
{
    QStringList arguments { QStringLiteral("-selection"), QStringLiteral("clipboard") };
    if (!type.isEmpty())
        arguments << QStringLiteral("-t") << type;
    return arguments;
}

}

Xclip::~Xclip()
{
    // Nothing to kill when xclip has already ended, for instance after another client took the
    // clipboard.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(5000);
}

bool Xclip::Installed() { return !Program().isEmpty(); }

bool Xclip::Copy(const QByteArray &data, const QString &type)
{
    m_process.start(Program(), QStringList { QStringLiteral("-verbose") } + Arguments(type));
    if (!m_process.waitForStarted(10000))
        return false;
    m_process.write(data);
    // Closed once everything is written; xclip takes the clipboard when its input ends.
    m_process.closeWriteChannel();
    return true;
}

bool Xclip::WaitForExit(int deadlineMs)
{
    return WaitUntil([this] { return !IsRunning(); }, std::chrono::milliseconds(deadlineMs));
}

bool Xclip::ExitedCleanly() const
{
    return !IsRunning() && m_process.exitStatus() == QProcess::NormalExit && m_process.exitCode() == 0;
}

bool Xclip::WaitUntilServed(int requests)
{
    // xclip announces the wait for request n+1 once request n is served: with requests 2 it looks
    // for "request number 3".
    const QString next = QStringLiteral("Waiting for selection request number %1\n").arg(requests + 1);
    // The trailing IsRunning makes an xclip that exited instead of announcing count as a failure.
    return WaitUntil([&] { return Errors().contains(next) || !IsRunning(); }) && IsRunning();
}

QString Xclip::Errors()
{
    // readAllStandardError drains QProcess's buffer, so everything read is kept in m_errors to be
    // searched again later.
    m_errors += m_process.readAllStandardError();
    return QString::fromLocal8Bit(m_errors);
}

std::optional<QByteArray> Xclip::Paste(const QString &type)
{
    return ProgramOutput(Program(), QStringList { QStringLiteral("-o") } + Arguments(type), std::chrono::seconds(30));
}
