#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// A private X server for one test: Xvfb picks a free display itself (-displayfd), so parallel tests never
// collide. The server dies with the test process and is reaped when this object goes.
class XvfbServer
{
public:
    // Extra arguments go to Xvfb as they are (e.g. "-extension", "XTEST" to run without XTest).
    explicit XvfbServer(int width = 1280, int height = 1024, const QStringList &extraArguments = {});
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool IsRunning() const { return m_displayNumber >= 0; }
    // ":N"
    QString Display() const;
    QString Error() const { return m_error; }

private:
    pid_t m_pid = -1;
    int m_displayNumber = -1;
    QString m_error;
};
