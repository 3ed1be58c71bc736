/*
 * Tests how folders, the trash and favorites get opened, using a temporary home whose PATH starts
 * with a bin folder of shell recorders. Each recorder appends a "call" line and then its arguments
 * to a log. Calls parses that log back into one argument list per run. The tests poll it with
 * WaitUntil, because a launch is only seen some time after Open returns. A recording xdg-open
 * shows what reached the file manager, and a "launcher" recorder named by desktop entries shows
 * what Dunmarrow would get.
 */
#include "FakeDesktop.h"
#include "Services/Favorite.h"
#include "Services/FolderOpener.h"
#include "Services/Settings.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "platform/Workspace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <gtest/gtest.h>

namespace {

// Writes its arguments, one per line after a "call" line, to a log file each time it runs.
QString WriteRecorder(const QString &path, const QString &log)
{
    QFile file(path);
    // On failure the empty string is returned, and the fixture keeps it as the launcher path.
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The log path is single-quoted into the script, and each "$a" is quoted, so spaces and shell
    // characters reach the log verbatim. The braces make one appending redirection per run, so
    // runs accumulate.
    file.write("#!/bin/sh\n{ printf 'call\\n'; for a in \"$@\"; do printf '%s\\n' \"$a\"; done; } >> '"
               + QFile::encodeName(log) + "'\n");
    file.close();
    // Owner-executable, so the script can run from PATH or from an Exec line.
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The argument lists of every run so far.
QList<QStringList> Calls(const QString &log)
{
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QList<QStringList> calls;
    // Lines before the first "call" and empty lines are dropped. For example, "call\nx\ny\ncall\n"
    // yields {{x, y}, {}}. An argument that is itself "call" would start a new run.
    for (const QString &line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        if (line == QLatin1String("call"))
            calls.append(QStringList());
        else if (!calls.isEmpty() && !line.isEmpty())
            calls.last().append(line);
    }
    return calls;
}

// A bin folder first on PATH with a recording xdg-open, and a recorder that desktop entries can name.
class OpeningTest : public TempHomeTest
{
protected:
    OpeningTest()
    {
        const QString bin = home.Root() + QStringLiteral("/bin");
        QDir().mkpath(bin);
        xdgOpenLog = home.Root() + QStringLiteral("/xdg-open.log");
        launcherLog = home.Root() + QStringLiteral("/launcher.log");
        WriteRecorder(bin + QStringLiteral("/xdg-open"), xdgOpenLog);
        launcher = WriteRecorder(bin + QStringLiteral("/launcher"), launcherLog);
        m_path = qgetenv("PATH");
        // Prepending makes the recorders shadow any real xdg-open, and the saved PATH is restored
        // by the destructor.
        qputenv("PATH", QFile::encodeName(bin) + ':' + m_path);
    }
    ~OpeningTest() override { qputenv("PATH", m_path); }

    void InstallDunmarrow()
    {
        const QString apps = home.Data() + QStringLiteral("/applications");
        QDir().mkpath(apps);
        // The %f field code gives the opened path to the launcher as its argument.
        WriteDesktopEntry(apps + QStringLiteral("/com.morsquel.Dunmarrow.desktop"), launcher + QStringLiteral(" %f"));
    }

    static void WriteDesktopEntry(const QString &path, const QString &exec)
    {
        QFile file(path);
        // ASSERT_TRUE in a void helper returns only from the helper, not from the test.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Recorder\nExec=" + exec.toUtf8() + "\n");
    }

    QString xdgOpenLog;
    QString launcherLog;
    QString launcher;

private:
    QByteArray m_path;
};

TEST_F(OpeningTest, TheTrashAlwaysOpensInTheFileManager)
{
    InstallDunmarrow();
    Settings::SetOpenFoldersInDunmarrow(true);
    const QString trash = home.Data() + QStringLiteral("/Trash");
    // These cover a trailing slash, other letter case and the files subfolder, all of which count
    // as the trash. The home's .Trash and the info subfolder do not.
    const QStringList paths { trash, trash + QLatin1Char('/'), home.Data() + QStringLiteral("/TRASH"),
                              trash + QStringLiteral("/files"), home.Data() + QStringLiteral("/trash/Files/") };
    for (const QString &path : paths)
        EXPECT_TRUE(FolderOpener::IsTrash(path)) << path.toStdString();
    EXPECT_FALSE(FolderOpener::IsTrash(home.Home() + QStringLiteral("/.Trash")));
    EXPECT_FALSE(FolderOpener::IsTrash(trash + QStringLiteral("/info")));

    for (const QString &path : paths)
        FolderOpener::Open(path);
    // Dunmarrow is installed and preferred, yet every trash path must still reach xdg-open once.
    ASSERT_TRUE(WaitUntil([&] { return Calls(xdgOpenLog).size() == paths.size(); }));
    QStringList opened;
    for (const QStringList &call : Calls(xdgOpenLog)) {
        ASSERT_EQ(call.size(), 1);
        opened.append(call[0]);
    }
    for (const QString &path : paths)
        EXPECT_TRUE(opened.contains(QString::fromUtf8(QUrl::fromLocalFile(path).toEncoded()))) << path.toStdString();
    // No launcher log means Dunmarrow was never started.
    EXPECT_FALSE(QFileInfo::exists(launcherLog));
}

TEST_F(OpeningTest, AFolderOpensInDunmarrowAsOneUntouchedArgument)
{
    InstallDunmarrow();
    Settings::SetOpenFoldersInDunmarrow(true);
    // The name holds quotes, a semicolon and a command substitution. Any shell parsing would split
    // it or create a "pwned" file, which the checks below look for in the working folder and in
    // the home.
    const QString folder = home.Home() + QStringLiteral("/My \"odd\" folder; $(touch pwned) 'x'");
    ASSERT_TRUE(QDir().mkpath(folder));

    FolderOpener::Open(folder);
    ASSERT_TRUE(WaitUntil([&] { return !Calls(launcherLog).isEmpty(); }));
    // Exactly one run with exactly one argument, equal to the folder path.
    EXPECT_EQ(Calls(launcherLog), QList<QStringList> { { folder } });
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("pwned")));
    EXPECT_FALSE(QFileInfo::exists(home.Home() + QStringLiteral("/pwned")));
    EXPECT_FALSE(QFileInfo::exists(xdgOpenLog));
}

TEST_F(OpeningTest, WithoutDunmarrowOrWithThePreferenceOffTheFileManagerOpensTheFolder)
{
    const QString folder = home.Home() + QStringLiteral("/Projects");
    Settings::SetOpenFoldersInDunmarrow(true);
    // No desktop entry exists yet, so Dunmarrow is unavailable and Open falls back to xdg-open.
    EXPECT_FALSE(FolderOpener::OpenInDunmarrow(folder));
    FolderOpener::Open(folder);
    ASSERT_TRUE(WaitUntil([&] { return Calls(xdgOpenLog).size() == 1; }));

    InstallDunmarrow();
    Settings::SetOpenFoldersInDunmarrow(false);
    FolderOpener::Open(folder);
    ASSERT_TRUE(WaitUntil([&] { return Calls(xdgOpenLog).size() == 2; }));
    const QString url = QString::fromUtf8(QUrl::fromLocalFile(folder).toEncoded());
    // Both fallbacks pass the same encoded URL.
    EXPECT_EQ(Calls(xdgOpenLog), (QList<QStringList> { { url }, { url } }));
    EXPECT_FALSE(QFileInfo::exists(launcherLog));
}

TEST_F(OpeningTest, AnEntryWhoseTryExecProgramIsMissingIsNoApplication)
{
    const QString apps = home.Data() + QStringLiteral("/applications");
    QDir().mkpath(apps);
    QFile file(apps + QStringLiteral("/com.morsquel.Dunmarrow.desktop"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The Exec line is valid, so only the missing TryExec program can make this entry count as no
    // application.
    file.write("[Desktop Entry]\nType=Application\nName=Gone\nTryExec=/nonexistent/dunmarrow\nExec=" + launcher.toUtf8()
               + " %f\n");
    file.close();
    EXPECT_FALSE(FolderOpener::OpenInDunmarrow(home.Home()));
}

TEST_F(OpeningTest, FavoritesOpenByTheirType)
{
    FakeWorkspace workspace;
    const QString entry = home.Root() + QStringLiteral("/recorder.desktop");
    WriteDesktopEntry(entry, launcher + QStringLiteral(" --from-entry"));
    const QString document = home.Home() + QStringLiteral("/notes.txt");
    QFile(document).open(QIODevice::WriteOnly);

    // Each call builds a fresh Favorite, and Open must not throw even for bad input.
    const auto open = [](FavoriteType type, const QString &target) {
        Favorite favorite;
        favorite.Type = type;
        favorite.Target = target;
        EXPECT_NO_THROW(favorite.Open());
    };
    open(FavoriteType::Url, QStringLiteral("not a url at all"));
    open(FavoriteType::Url, QStringLiteral("http://exa mple.com"));
    open(FavoriteType::Separator, QStringLiteral("-"));
    // Unparsable URLs and a separator reach nothing on the fake workspace.
    EXPECT_TRUE(workspace.Opened.isEmpty());

    open(FavoriteType::Url, QStringLiteral("https://example.org/a?b=c"));
    // With a type given only by number, the existing document goes to the workspace as a local
    // file URL.
    open(static_cast<FavoriteType>(9), document);
    ASSERT_EQ(workspace.Opened.size(), 2);
    EXPECT_EQ(workspace.Opened[0], QUrl(QStringLiteral("https://example.org/a?b=c")));
    EXPECT_EQ(workspace.Opened[1], QUrl::fromLocalFile(document));

    // A desktop entry runs its Exec line; an executable runs itself. Neither goes to the URL opener.
    open(FavoriteType::App, entry);
    ASSERT_TRUE(WaitUntil([&] { return Calls(launcherLog).size() == 1; }));
    open(static_cast<FavoriteType>(9), launcher);
    ASSERT_TRUE(WaitUntil([&] { return Calls(launcherLog).size() == 2; }));
    QList<QStringList> calls = Calls(launcherLog);
    // The two runs may log in either order, so sorting by length puts {--from-entry} before the
    // empty run.
    std::sort(calls.begin(), calls.end(),
              [](const QStringList &a, const QStringList &b) { return a.size() > b.size(); });
    EXPECT_EQ(calls, (QList<QStringList> { { QStringLiteral("--from-entry") }, {} }));
    EXPECT_EQ(workspace.Opened.size(), 2);
}

}
