#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <string>

// The real tavrenk binary (this build's, or another copy of it), started with a given environment (nothing
// inherited that is not listed).
class AppProcess
{
public:
    explicit AppProcess(const QString &program = QStringLiteral(TAVRENK_BINARY));
    ~AppProcess();

    bool Start(const std::map<std::string, std::string> &environment, const QStringList &arguments = {});
    void Signal(int signal);
    // The exit status once the process ended, none at the deadline.
    std::optional<int> WaitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(15));
    bool ExitedNormally() const;
    QByteArray Output();
    qint64 Pid() const;

    // Waits for the ending the program makes when its X display goes (status 1 from an exit of its own, one line
    // saying why, no crash or library's complaint); adds test failures where it differs.
    void ExpectDisplayLossEnding();

    // The environment a child needs to run at all (PATH, LANG ...), without any display or home settings.
    static std::map<std::string, std::string> BaseEnvironment();

private:
    QProcess m_process;
    QByteArray m_output;
};
