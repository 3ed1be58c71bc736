/*
 * Starts a private Xvfb with fork and exec and learns its display number through -displayfd: the
 * child writes the number to a pipe, and the parent reads until a newline arrives or the deadline
 * passes. Any failure leaves m_displayNumber at -1 and a message in m_error, which IsRunning and
 * Error report. The destructor terminates and reaps the child, and uses SIGKILL after five
 * seconds.
 */
#include "XvfbServer.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {
// Xvfb starts in well under a second; a loaded CI machine gets far more.
constexpr int StartDeadlineMs = 20000;
}

XvfbServer::XvfbServer(int width, int height, const QStringList &extraArguments)
{
    std::vector<std::string> extra;
    for (const QString &argument : extraArguments)
        extra.push_back(argument.toStdString());
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QStringLiteral("pipe failed");
        return;
    }
    // With the defaults this gives "1280x1024x24" for screen 0.
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    // The write end's descriptor number goes to Xvfb as its -displayfd argument and survives the
    // exec.
    const std::string fdText = std::to_string(fds[1]);
    // Taken before fork: if the parent died before prctl took effect, the child's parent differs
    // and it exits instead of running orphaned.
    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The server must not outlive a test process that crashes.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            _exit(1);
        ::close(fds[0]);
        // Xvfb's stdin, stdout and stderr are pointed at /dev/null.
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 0);
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        std::vector<const char *> argv { "Xvfb", "-displayfd", fdText.c_str(), "-screen", "0", screen.c_str(),
                                         "-nolisten", "tcp", "-noreset" };
        for (const std::string &argument : extra)
            argv.push_back(argument.c_str());
        argv.push_back(nullptr);
        ::execvp("Xvfb", const_cast<char *const *>(argv.data()));
        // Reached only if execvp failed.
        _exit(127);
    }
    ::close(fds[1]);
    if (m_pid < 0) {
        ::close(fds[0]);
        m_error = QStringLiteral("fork failed");
        return;
    }
    // The parent has closed its write end, so read returns 0 as soon as the child exits without
    // writing, which ends the loop early.
    QByteArray text;
    QDeadlineTimer deadline(StartDeadlineMs);
    while (!text.contains('\n')) {
        pollfd pfd { fds[0], POLLIN, 0 };
        // A timeout, a poll error or a spent deadline all stop the read and leave text incomplete.
        const int remaining = static_cast<int>(deadline.remainingTime());
        if (remaining <= 0 || ::poll(&pfd, 1, remaining) <= 0)
            break;
        char buffer[32];
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, n);
    }
    ::close(fds[0]);
    bool ok = false;
    // For example "5\n" gives display 5; empty or partial text fails the parse.
    const int number = text.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("Xvfb did not report a display");
        return;
    }
    m_displayNumber = number;
}

XvfbServer::~XvfbServer()
{
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        QDeadlineTimer deadline(5000);
        // Polls every 10 ms for up to five seconds.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (deadline.hasExpired()) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
                break;
            }
            ::usleep(10000);
        }
    }
}

QString XvfbServer::Display() const { return QStringLiteral(":%1").arg(m_displayNumber); }
