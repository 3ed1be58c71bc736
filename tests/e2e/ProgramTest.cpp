#include "AppProcess.h"
#include "ClipOwner.h"
#include "LineProcess.h"
#include "ProgramOnDisplay.h"
#include "SavedFiles.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/TavrenkJsonContext.h"
#include "platform/Bundle.h"
#include "platform/InstanceLock.h"
#include "platform/UserDefaults.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

class ProgramTest : public ProgramOnDisplayTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(ProgramTest, EndsCleanlyOnATerminationSignal)
{
    ASSERT_TRUE(StartReady());
    app.Signal(GetParam());
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_TRUE(app.ExitedNormally());
    EXPECT_EQ(*status, 0) << app.Output().constData();

    // Starting and stopping writes no list file, and no preference but the first launch's own marks.
    UserDefaults written(home.Config() + QStringLiteral("/Tavrenk/com.morsquel.Tavrenk.plist"));
    for (const auto &[key, value] : written.PersistentDomain()) {
        EXPECT_TRUE(key == QStringLiteral("App.WelcomeShown") || key == QStringLiteral("Update.LastCheck"))
            << key.toStdString();
    }
    const QStringList stored = QDir(home.Data() + QStringLiteral("/Tavrenk")).entryList(QDir::Files);
    for (const QString &name : stored)
        EXPECT_FALSE(name.endsWith(QStringLiteral(".json"))) << name.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Signals, ProgramTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

// A write to a connection whose peer is gone (the X server ending, a notification server quitting) raises SIGPIPE;
// the program must live on to notice the loss and end in order. What it starts must still get the default, so that
// a pipeline run from it ends as usual: the signal is caught, not ignored.
TEST_F(ProgramOnDisplayTest, ABrokenPipeDoesNotEndTheProgramAndIsNotIgnoredForItsChildren)
{
    ASSERT_TRUE(StartReady());

    QFile status(QStringLiteral("/proc/%1/status").arg(app.Pid()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const auto mask = [&](const QByteArray &field) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith(field + ":"))
                return line.mid(field.size() + 1).trimmed().toULongLong(nullptr, 16);
        return ~0ULL;
    };
    const unsigned long long pipeBit = 1ULL << (SIGPIPE - 1);
    EXPECT_EQ(mask("SigIgn") & pipeBit, 0u);
    status.seek(0);
    EXPECT_NE(mask("SigCgt") & pipeBit, 0u);

    app.Signal(SIGPIPE);
    app.Signal(SIGTERM);
    const auto ended = app.WaitForExit();
    ASSERT_TRUE(ended.has_value());
    EXPECT_TRUE(app.ExitedNormally()) << app.Output().constData();
    EXPECT_EQ(*ended, 0) << app.Output().constData();
}

class ProgramWithoutDisplayTest : public TempHomeTest
{
};

TEST_F(ProgramWithoutDisplayTest, SaysItNeedsX11AndExitsOne)
{
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    AppProcess app;
    ASSERT_TRUE(app.Start(environment));
    const auto status = app.WaitForExit();
    ASSERT_TRUE(status.has_value());
    EXPECT_EQ(*status, 1);
    EXPECT_TRUE(app.Output().contains("Tavrenk needs an X11 display: DISPLAY is not set or cannot be opened."))
        << app.Output().constData();
}

// A display that takes connections and never says a word: a listening socket where X clients look first
// (the abstract name of display N), so no file is made and no real server's number is taken.
class MuteDisplay
{
public:
    MuteDisplay()
    {
        for (int number = 7000 + ::getpid() % 1000; number < 9000 && m_socket < 0; ++number) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            sockaddr_un address {};
            address.sun_family = AF_UNIX;
            const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
            std::memcpy(address.sun_path + 1, path.data(), path.size());
            const auto length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + path.size());
            if (::bind(fd, reinterpret_cast<sockaddr *>(&address), length) == 0 && ::listen(fd, 16) == 0) {
                m_socket = fd;
                m_name = ":" + std::to_string(number);
            } else {
                ::close(fd);
            }
        }
    }
    ~MuteDisplay()
    {
        if (m_socket >= 0)
            ::close(m_socket);
    }
    bool IsListening() const { return m_socket >= 0; }
    std::string Name() const { return m_name; }

private:
    int m_socket = -1;
    std::string m_name;
};

TEST_F(ProgramWithoutDisplayTest, GivesUpOnADisplayThatNeverAnswers)
{
    MuteDisplay mute;
    ASSERT_TRUE(mute.IsListening());
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    environment["DISPLAY"] = mute.Name();
    AppProcess app;
    ASSERT_TRUE(app.Start(environment));
    const auto status = app.WaitForExit(60s);
    ASSERT_TRUE(status.has_value()) << "still waiting for the display";
    EXPECT_EQ(*status, 1);
    const QByteArray expected = "Tavrenk cannot reach the X display " + QByteArray::fromStdString(mute.Name()) + ".\n";
    EXPECT_EQ(app.Output(), expected);
}

class ProgramDisplayLossTest : public ProgramOnDisplayTest
{
};

// The session ends under the running program: it saves its history, lets go of its lock and says why it ends.
TEST_F(ProgramDisplayLossTest, EndsWithStatusOneWhenTheXServerGoes)
{
    ASSERT_TRUE(app.Start(environment));
    const auto copy = [&](LineProcess &owner, const QString &text) {
        const QString file = home.Root() + "/" + text + ".txt";
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) != text.size())
            return false;
        out.close();
        return owner.Start(ClipOwner::HelperPath("clip_owner"), { "own", "text/plain;charset=utf-8", file },
                           environment)
            && owner.WaitForLine("^ready").has_value();
    };
    LineProcess alpha;
    ASSERT_TRUE(copy(alpha, "alpha"));
    const QString historyFile = home.Data() + "/Tavrenk/clipboard.json";
    ASSERT_TRUE(WaitUntil([&] { return SavedFiles::HistoryTexts(historyFile).contains("alpha"); }, 30s))
        << app.Output().constData();
    // A second copy may still be on its way to the disk when the server goes.
    LineProcess beta;
    ASSERT_TRUE(copy(beta, "beta"));

    xvfb.Stop();
    app.ExpectDisplayLossEnding();
    if (HasFatalFailure())
        return;

    const QStringList saved = SavedFiles::HistoryTexts(historyFile);
    EXPECT_TRUE(saved == QStringList { "alpha" } || saved == (QStringList { "beta", "alpha" }))
        << saved.join(",").toStdString();
    EXPECT_EQ(InstanceLock::Acquire(home.Data() + "/Tavrenk/tavrenk.lock"), InstanceLock::Result::Acquired);
    InstanceLock::Release();
}

TEST_F(ProgramWithoutDisplayTest, UnderWaylandTheLineNamesWayland)
{
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    environment["WAYLAND_DISPLAY"] = "wayland-0";
    AppProcess app;
    ASSERT_TRUE(app.Start(environment));
    EXPECT_EQ(app.WaitForExit(), 1);
    const QByteArray output = app.Output();
    EXPECT_TRUE(output.contains("Tavrenk needs an X11 display: this is a Wayland session")) << output.constData();
    EXPECT_EQ(output.count('\n'), 1) << output.constData();
}

// The command line is answered before the display check and the lock: no display here, and a storage folder
// that cannot be made.
TEST_F(ProgramWithoutDisplayTest, HelpAndVersionAnswerAndAnythingElseIsAUsageError)
{
    auto environment = AppProcess::BaseEnvironment();
    home.ApplyTo(environment);
    const QString blocked = home.Root() + QStringLiteral("/not-a-folder");
    {
        QFile file(blocked);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    environment["XDG_DATA_HOME"] = blocked.toStdString();
    const QString usage = QStringLiteral("Usage: tavrenk [--help | --version]\n");
    const QString noDisplay = QStringLiteral("Tavrenk needs an X11 display: DISPLAY is not set or cannot be opened.\n");
    struct Case
    {
        QStringList Arguments;
        int Status;
        QString Output;
    };
    const Case cases[] = {
        { { "--version" }, 0, QStringLiteral("Tavrenk %1\n").arg(Bundle::ShortVersion()) },
        { { "-v" }, 0, QStringLiteral("Tavrenk %1\n").arg(Bundle::ShortVersion()) },
        { { "--help" }, 0, usage },
        { { "-h" }, 0, usage },
        { { "--verbose" }, 2, QStringLiteral("tavrenk: Unknown option 'verbose'.\n") + usage },
        { { "notes.txt" }, 2, QStringLiteral("tavrenk: Unexpected argument 'notes.txt'.\n") + usage },
        { { "-platform", "offscreen" }, 2, usage },
        { { "--help", "--version" }, 2, usage },
        // Single-dash words as X11 programs take them; short options do not bundle.
        { { "-version" }, 0, QStringLiteral("Tavrenk %1\n").arg(Bundle::ShortVersion()) },
        { { "-help" }, 0, usage },
        { { "-verbose" }, 2, QStringLiteral("tavrenk: Unknown option 'verbose'.\n") + usage },
        { { "-hv" }, 2, QStringLiteral("tavrenk: Unknown option 'hv'.\n") + usage },
        // A session manager's restore starts the program (which here finds no display).
        { { "-session", "10d2f3a4b5c6_1700000000_123456" }, 1, noDisplay },
        { { "--session", "10d2f3a4b5c6" }, 1, noDisplay },
        { { "-session", "10d2f3a4b5c6", "--version" }, 0, QStringLiteral("Tavrenk %1\n").arg(Bundle::ShortVersion()) },
        { { "-session" }, 2, QStringLiteral("tavrenk: Unknown option 'session'.\n") + usage },
        // "--" ends the options: alone it starts the program; what follows it is an argument.
        { { "--" }, 1, noDisplay },
        { { "-session", "10d2f3a4b5c6", "--" }, 1, noDisplay },
        { { "--", "--version" }, 2, QStringLiteral("tavrenk: Unexpected argument '--version'.\n") + usage },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Arguments.join(u' ').toStdString());
        AppProcess app;
        ASSERT_TRUE(app.Start(environment, c.Arguments));
        EXPECT_EQ(app.WaitForExit(), c.Status);
        const QString output = QString::fromUtf8(app.Output());
        if (c.Status == 0 && c.Output == usage) {
            EXPECT_TRUE(output.startsWith(usage)) << output.toStdString();
            EXPECT_TRUE(output.contains(QStringLiteral("--version"))) << output.toStdString();
        } else if (c.Status == 0 || c.Output != usage) {
            EXPECT_EQ(output, c.Output);
        } else {
            EXPECT_TRUE(output.endsWith(usage)) << output.toStdString();
        }
    }
}

}
