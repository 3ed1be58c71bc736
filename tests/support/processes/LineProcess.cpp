/*
 * Runs a helper with only the given environment, forwards its stderr to this process, and splits
 * its stdout into complete lines kept in m_lines. A cursor marks how far waits have consumed.
 * WaitForLine searches from the cursor and moves it past a match, while SkipToEnd and SetCursor
 * move it by hand.
 */
#include "LineProcess.h"

#include "WaitUntil.h"

#include <QProcessEnvironment>

LineProcess::~LineProcess() { Stop(); }

bool LineProcess::Start(const QString &program, const QStringList &arguments,
                        const std::map<std::string, std::string> &environment)
{
    QProcessEnvironment env;
    for (const auto &[name, value] : environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_process.setProcessEnvironment(env);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(program, arguments);
    return m_process.waitForStarted(10000);
}

void LineProcess::Send(const QString &line)
{
    // Blocks up to five seconds for the bytes to be written.
    m_process.write((line + QLatin1Char('\n')).toUtf8());
    m_process.waitForBytesWritten(5000);
}

void LineProcess::ReadAvailable()
{
    m_partial += m_process.readAllStandardOutput();
    qsizetype end;
    // A trailing fragment without a newline stays in m_partial until the rest arrives; "ab\ncd"
    // adds "ab" and keeps "cd".
    while ((end = m_partial.indexOf('\n')) >= 0) {
        m_lines.append(QString::fromUtf8(m_partial.left(end)));
        m_partial.remove(0, end + 1);
    }
}

std::optional<QString> LineProcess::WaitForLine(const QString &pattern, std::chrono::milliseconds deadline)
{
    const QRegularExpression expression(pattern);
    std::optional<QString> found;
    WaitUntil(
        [&] {
            ReadAvailable();
            for (int i = m_cursor; i < m_lines.size(); ++i) {
                if (expression.match(m_lines[i]).hasMatch()) {
                    found = m_lines[i];
                    m_cursor = i + 1;
                    return true;
                }
            }
            // Gives up early once the process has ended and nothing is left to read, leaving found
            // empty.
            return m_process.state() == QProcess::NotRunning && m_process.bytesAvailable() == 0;
        },
        deadline);
    return found;
}

QStringList LineProcess::Lines()
{
    ReadAvailable();
    return m_lines;
}

QStringList LineProcess::LinesAfterCursor()
{
    ReadAvailable();
    return m_lines.mid(m_cursor);
}

void LineProcess::SkipToEnd()
{
    ReadAvailable();
    m_cursor = static_cast<int>(m_lines.size());
}

void LineProcess::Stop(const QString &quitLine)
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    // With a quit line, the helper gets five seconds to exit by itself before terminate; a kill
    // follows after five more seconds.
    if (!quitLine.isEmpty()) {
        Send(quitLine);
        if (m_process.waitForFinished(5000))
            return;
    }
    m_process.terminate();
    if (!m_process.waitForFinished(5000)) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}
