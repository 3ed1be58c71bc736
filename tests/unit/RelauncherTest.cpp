/*
 * Tests Relauncher::StartAfter, which starts a shell that waits for a given process to end and
 * then runs a script. The tests check that the script runs only after that process ends, that
 * shell syntax in the script's path is never run, and that a shell that cannot start is reported.
 * The fixture owns both the process being waited on and the shell's id, and kills them in TearDown
 * so that nothing outlives a test. ChildrenOf scans /proc so that the test can see the shell's own
 * children while it waits.
 */
#include "TempHome.h"
#include "WaitUntil.h"

#include "platform/Relauncher.h"

#include <QDir>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <csignal>

namespace {

// The ids of the processes whose parent is `parent`.
QList<qint64> ChildrenOf(qint64 parent)
{
    QList<qint64> children;
    // Entries under /proc that are not numbers are skipped, and so is any process whose stat file
    // cannot be opened, for example because it exited during the scan.
    for (const QString &name : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isId = false;
        const qint64 id = name.toLongLong(&isId);
        if (!isId)
            continue;
        QFile stat(QStringLiteral("/proc/") + name + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name may hold spaces and parentheses, so read after the last ')'.
        const QByteArray line = stat.readAll();
        // The state field follows ')' and one space, so +2 lands on it and fields[1] is the parent
        // id; for example "42 (a b) S 7 …" gives fields S, 7, ….
        const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
        if (fields.size() > 1 && fields[1].toLongLong() == parent)
            children.append(id);
    }
    return children;
}

class RelauncherTest : public TempHomeTest
{
protected:
    // The sleep child is killed first, then the shell by its id. A test sets m_shell back to 0
    // once the shell has done its work, so TearDown signals that id only while the shell may still
    // be running.
    void TearDown() override
    {
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished();
        }
        if (m_shell > 0)
            ::kill(static_cast<pid_t>(m_shell), SIGKILL);
        // Restores the working folder, which the first test changes.
        QDir::setCurrent(m_savedDir);
    }

    QProcess m_child;
    qint64 m_shell = 0;
    // Captured when the fixture is built, before any test changes the current folder.
    QString m_savedDir = QDir::currentPath();
};

TEST_F(RelauncherTest, WaitsForTheProcessAndNeverInterpretsThePath)
{
    // The shell's working folder, where an expanded "$(touch pwned)" would leave its file.
    const QString work = home.Root() + QStringLiteral("/work");
    ASSERT_TRUE(QDir().mkpath(work));
    ASSERT_TRUE(QDir::setCurrent(work));

    // The folder name holds quotes, both forms of command substitution, a backslash and a newline;
    // if any of them reached a shell parser, touch would leave "pwned" in one of the folders
    // checked at the end.
    const QString folder = home.Root() + QStringLiteral("/odd \"name\" $(touch pwned) `touch pwned` \\ \nend");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString marker = home.Root() + QStringLiteral("/marker");
    const QString script = folder + QStringLiteral("/start $(touch pwned).sh");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\necho relaunched > '" + QFile::encodeName(marker) + "'\n");
    }
    QFile::setPermissions(script, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // The 600-second sleep outlasts the test, so only the kill below ends it.
    m_child.start(QStringLiteral("/bin/sleep"), { QStringLiteral("600") });
    ASSERT_TRUE(m_child.waitForStarted());
    // A return of nullopt means success, and the shell's process id is written through the last
    // argument.
    ASSERT_EQ(Relauncher::StartAfter(m_child.processId(), script, &m_shell), std::nullopt);
    ASSERT_GT(m_shell, 0);

    // The loop has run once when the shell has a child (its sleep) of its own.
    ASSERT_TRUE(WaitUntil([&] { return !ChildrenOf(m_shell).isEmpty(); }));
    // While the sleep still runs, the script must not have run.
    EXPECT_FALSE(QFile::exists(marker));

    m_child.kill();
    ASSERT_TRUE(m_child.waitForFinished());
    ASSERT_TRUE(WaitUntil([&] { return QFile::exists(marker); }));
    // Cleared so that TearDown does not signal this id once the shell has finished its job.
    m_shell = 0;

    EXPECT_FALSE(QFile::exists(work + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFile::exists(home.Root() + QStringLiteral("/pwned")));
}

TEST_F(RelauncherTest, AShellThatCannotStartIsReported)
{
    // The missing shell file makes the start fail; process 1 serves only as an id to wait for.
    Relauncher::SetShellForTesting(home.Root() + QStringLiteral("/no-such-shell"));
    const auto error = Relauncher::StartAfter(1, QStringLiteral("/bin/true"));
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
}

}
