#pragma once

#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <chrono>
#include <map>
#include <optional>
#include <string>

// A helper program whose standard output is read line by line. Tests wait for an expected line with a deadline;
// each wait starts after the last line an earlier wait consumed. The process is killed when this object goes.
class LineProcess
{
public:
    LineProcess() = default;
    ~LineProcess();
    LineProcess(const LineProcess &) = delete;
    LineProcess &operator=(const LineProcess &) = delete;

    bool Start(const QString &program, const QStringList &arguments,
               const std::map<std::string, std::string> &environment);
    void Send(const QString &line);
    // The first line from the cursor on that matches, moving the cursor past it; none at the deadline.
    std::optional<QString> WaitForLine(const QString &pattern,
                                       std::chrono::milliseconds deadline = std::chrono::seconds(10));
    // Every line read so far, and those after the cursor.
    QStringList Lines();
    QStringList LinesAfterCursor();
    int Cursor() const { return m_cursor; }
    void SetCursor(int cursor) { m_cursor = cursor; }
    void SkipToEnd();
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    qint64 Pid() const { return m_process.processId(); }
    // Ends the process (politely first, with `quitLine` when given) and waits for it.
    void Stop(const QString &quitLine = {});

private:
    void ReadAvailable();

    QProcess m_process;
    QByteArray m_partial;
    QStringList m_lines;
    int m_cursor = 0;
};
