#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

// The real xclip, as people pipe into it: `xclip -selection clipboard [-t TYPE]` with the data on its standard
// input. Run in the foreground (-verbose) so that a test sees whether it is still alive, what it served, and its
// errors; it serves the clipboard until another client takes it, then exits by itself.
//
// xclip serves one request at a time and drops a request that comes while it is sending a large copy (by INCR):
// that reader waits for ever. A test pastes only once xclip is done with the transfers before (WaitUntilServed).
class Xclip
{
public:
    Xclip() = default;
    ~Xclip();
    Xclip(const Xclip &) = delete;
    Xclip &operator=(const Xclip &) = delete;

    // Starts the copy and hands it the data; true once xclip runs. `type` is the target, "" for text.
    bool Copy(const QByteArray &data, const QString &type = {});
    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    // Waits until xclip has ended by itself; false at the deadline.
    bool WaitForExit(int deadlineMs = 10000);
    // Waits until xclip has served `requests` requests and waits for the next; false when it ended first.
    bool WaitUntilServed(int requests);
    // Ended on its own, with status 0: not killed by an X error.
    bool ExitedCleanly() const;
    // Everything xclip wrote to its standard error so far: its commentary, and the "X Error" of Xlib's default
    // handler.
    QString Errors();

    // What the clipboard holds for the type (or as text), read with `xclip -o`; none when it holds nothing.
    static std::optional<QByteArray> Paste(const QString &type = {});
    static bool Installed();

private:
    QProcess m_process;
    QByteArray m_errors;
};
