/*
 * Runs the program binary as a child with an environment built only from the given map, with
 * stdout and stderr merged into one channel. Output keeps everything read so far. The destructor
 * kills a child that is still running and waits up to five seconds for it. ExpectDisplayLossEnding
 * combines WaitForExit, Output and ExitedNormally into gtest checks.
 */
#include "AppProcess.h"

#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <csignal>

AppProcess::AppProcess(const QString &program)
{
    m_process.setProgram(program);
    m_process.setProcessChannelMode(QProcess::MergedChannels);
}

AppProcess::~AppProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

std::map<std::string, std::string> AppProcess::BaseEnvironment()
{
    std::map<std::string, std::string> environment;
    // Only these variables pass through, each only when set here, including the sanitizer options
    // and the connect-to setting.
    for (const char *name : { "PATH", "LANG", "LC_ALL", "TMPDIR", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS",
                              "TSAN_OPTIONS", "TAVRENK_HTTP_CONNECT_TO" }) {
        if (const char *value = std::getenv(name))
            environment[name] = value;
    }
    // A child with no PATH at all gets this fallback list.
    if (!environment.count("PATH"))
        environment["PATH"] = "/usr/local/bin:/usr/bin:/bin";
    return environment;
}

bool AppProcess::Start(const std::map<std::string, std::string> &environment, const QStringList &arguments)
{
    // Starting from an empty QProcessEnvironment means nothing from this process is inherited.
    QProcessEnvironment env;
    for (const auto &[name, value] : environment)
        env.insert(QString::fromStdString(name), QString::fromStdString(value));
    m_process.setProcessEnvironment(env);
    m_process.setArguments(arguments);
    m_process.start();
    // False when the child has not started within ten seconds.
    return m_process.waitForStarted(10000);
}

void AppProcess::Signal(int signal)
{
    // processId is 0 before start and after the process ends, so no signal is sent then.
    if (m_process.processId() > 0)
        ::kill(static_cast<pid_t>(m_process.processId()), signal);
}

std::optional<int> AppProcess::WaitForExit(std::chrono::milliseconds deadline)
{
    // A process that has already finished returns its exit code at once; otherwise, a deadline
    // reached in waitForFinished gives none.
    if (m_process.state() != QProcess::NotRunning && !m_process.waitForFinished(static_cast<int>(deadline.count())))
        return std::nullopt;
    return m_process.exitCode();
}

bool AppProcess::ExitedNormally() const { return m_process.exitStatus() == QProcess::NormalExit; }

QByteArray AppProcess::Output()
{
    // readAll consumes the bytes, so they are appended to m_output and repeated calls see all
    // output.
    m_output += m_process.readAll();
    return m_output;
}

qint64 AppProcess::Pid() const { return m_process.processId(); }

void AppProcess::ExpectDisplayLossEnding()
{
    const std::optional<int> status = WaitForExit(std::chrono::seconds(60));
    const QByteArray output = Output();
    ASSERT_TRUE(status.has_value()) << output.constData();
    EXPECT_TRUE(ExitedNormally()) << output.constData();
    EXPECT_EQ(*status, 1) << output.constData();
    EXPECT_EQ(output.count("Tavrenk lost its X display.\n"), 1) << output.constData();
    for (const char *bad : { "terminate called", "X11 connection broke", "XIO:", "pure virtual" })
        EXPECT_FALSE(output.contains(bad)) << output.constData();
}
