/*
 * Starts X servers and a window manager as child processes and reaps them again. Start builds
 * Xvfb's arguments, and StartServer adds -displayfd with a pipe's write end, spawns the child, and
 * reads the display number the server writes. With Nested, a second server is started as a client
 * of the first, with DISPLAY set to ":N". m_displayNumber is set only after every server has come
 * up, so IsRunning is false after a partial failure. Stop, which the destructor also runs, reaps
 * the window manager, then the nested server, then the outer one.
 */
#include "XvfbServer.h"

#include "QuietOpenbox.h"

#include <QByteArray>
#include <QDeadlineTimer>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xlib.h>

namespace {
// Xvfb starts in well under a second; a loaded CI machine gets far more.
constexpr int StartDeadlineMs = 20000;

// Returns the child's pid, or -1 when fork fails. The child gets the parent's environment minus
// DISPLAY, plus DISPLAY=display when one is given, and keepFd is the only descriptor from 3 up
// that stays open.
pid_t Spawn(const std::vector<std::string> &arguments, const QString &display, int keepFd)
{
    // Everything the child needs is built before fork: only async-signal-safe calls may follow it.
    std::vector<std::string> environment;
    for (char **entry = environ; *entry; ++entry) {
        if (std::strncmp(*entry, "DISPLAY=", 8) != 0)
            environment.emplace_back(*entry);
    }
    if (!display.isEmpty())
        environment.push_back("DISPLAY=" + display.toStdString());
    std::vector<const char *> envp;
    for (const std::string &entry : environment)
        envp.push_back(entry.c_str());
    envp.push_back(nullptr);
    std::vector<const char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    // The server must not outlive a test process that crashes.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // If the parent died before prctl took effect, the death signal would never arrive, so the
    // child gives up.
    if (::getppid() != parent)
        _exit(1);
    const int devnull = ::open("/dev/null", O_RDWR);
    if (devnull >= 0) {
        ::dup2(devnull, 0);
        ::dup2(devnull, 1);
        ::dup2(devnull, 2);
    }
    // Closes inherited descriptors 3 to 1023, including the pipe's read end, so that only keepFd
    // reaches the new program.
    for (int fd = 3; fd < 1024; ++fd) {
        if (fd != keepFd)
            ::close(fd);
    }
    ::execvpe(argv[0], const_cast<char *const *>(argv.data()), const_cast<char *const *>(envp.data()));
    // execvpe returns only on failure; 127 is the exit status the shell uses for a command it
    // can't run.
    _exit(127);
}

// Sends SIGTERM and checks every 10 ms for up to 5 s. After that it sends SIGKILL and waits
// without a limit, so no zombie is left. Non-positive pids are skipped.
void Reap(pid_t pid)
{
    if (pid <= 0)
        return;
    ::kill(pid, SIGTERM);
    int status = 0;
    QDeadlineTimer deadline(5000);
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (deadline.hasExpired()) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        ::usleep(10000);
    }
}

}

XvfbServer::XvfbServer(int width, int height)
{
    Options options;
    options.Width = width;
    options.Height = height;
    Start(options);
}

XvfbServer::XvfbServer(const Options &options) { Start(options); }

int XvfbServer::StartServer(const std::vector<std::string> &arguments, const QString &display, pid_t &pid)
{
    int fds[2];
    if (::pipe(fds) != 0) {
        m_error = QStringLiteral("pipe failed");
        return -1;
    }
    std::vector<std::string> withFd = arguments;
    // Inserted after the program name: {"Xvfb", "-displayfd", "7", "-screen", ...} when the write
    // end is fd 7.
    withFd.insert(withFd.begin() + 1, { "-displayfd", std::to_string(fds[1]) });
    pid = Spawn(withFd, display, fds[1]);
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        m_error = QStringLiteral("fork failed");
        return -1;
    }
    QByteArray text;
    QDeadlineTimer deadline(StartDeadlineMs);
    // Reads until a newline, the deadline, end of file, or an error. For example "99\n" yields 99.
    while (!text.contains('\n')) {
        pollfd pfd { fds[0], POLLIN, 0 };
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
    // toInt fails on empty or partial text, so a timeout or a crashed server becomes this error.
    // The child's pid stays set so that Stop still reaps it.
    const int number = text.trimmed().toInt(&ok);
    if (!ok) {
        m_error = QStringLiteral("%1 did not report a display").arg(QString::fromStdString(arguments[0]));
        return -1;
    }
    return number;
}

void XvfbServer::Start(const Options &options)
{
    std::vector<std::string> arguments {
        "Xvfb",      "-screen", "0",       std::to_string(options.Width) + "x" + std::to_string(options.Height) + "x24",
        "-nolisten", "tcp",     "-noreset"
    };
    for (const QString &extra : options.ExtraArguments)
        arguments.push_back(extra.toStdString());
    // An empty display leaves the outer server without any DISPLAY in its environment.
    const int number = StartServer(arguments, QString(), m_pid);
    if (number < 0)
        return;
    if (options.Nested) {
        m_nestedNumber
            = StartServer({ "Xephyr", "-screen", std::to_string(options.Width) + "x" + std::to_string(options.Height),
                            "-nolisten", "tcp", "-noreset" },
                          QStringLiteral(":%1").arg(number), m_nestedPid);
        if (m_nestedNumber < 0)
            return;
    }
    // Set only after every server has reported, which is what IsRunning checks.
    m_displayNumber = number;
}

bool XvfbServer::StartWindowManager()
{
    const QByteArray name = AppDisplay().toLocal8Bit();
    ::Display *display = XOpenDisplay(name.constData());
    if (!display)
        return false;
    // The WM_S0 selection is owned by whichever window manager runs on screen 0.
    const Atom selection = XInternAtom(display, "WM_S0", False);
    // With -1, every descriptor from 3 up is closed in the child.
    m_windowManagerPid = Spawn({ "openbox", "--sm-disable" }, AppDisplay(), -1);
    bool running = false;
    QDeadlineTimer deadline(StartDeadlineMs);
    while (!deadline.hasExpired()) {
        // The selection comes early in its start-up; the check window when it manages windows.
        if (QuietOpenbox::Announced(display) && XGetSelectionOwner(display, selection) != None) {
            running = true;
            break;
        }
        ::usleep(20000);
    }
    // On timeout the window manager is left running and only false is returned; Stop reaps it
    // later.
    XCloseDisplay(display);
    return running;
}

XvfbServer::~XvfbServer() { Stop(); }

void XvfbServer::Stop()
{
    // The window manager first, since it is a client of the servers; the nested server before the
    // outer one it runs inside.
    for (pid_t *pid : { &m_windowManagerPid, &m_nestedPid, &m_pid }) {
        Reap(*pid);
        *pid = -1;
    }
}

QString XvfbServer::Display() const { return QStringLiteral(":%1").arg(m_displayNumber); }

QString XvfbServer::AppDisplay() const
{
    return m_nestedNumber >= 0 ? QStringLiteral(":%1").arg(m_nestedNumber) : Display();
}
