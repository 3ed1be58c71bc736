#include "SavedFiles.h"
#include "TempHome.h"

#include "platform/AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

class LeftoverFilesTest : public TempHomeTest
{
protected:
    // A file last changed at `when`.
    void Make(const QString &path, std::chrono::system_clock::time_point when)
    {
        ASSERT_TRUE(SavedFiles::Write(path, "half a save"));
        const auto since = when.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        const timespec times[2] = { { seconds.count(), long((since - seconds) / 1ns) },
                                    { seconds.count(), long((since - seconds) / 1ns) } };
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(LeftoverFilesTest, OnlyOurTemporaryFilesFromBeforeTheLockGo)
{
    const QString folder = home.Data() + QStringLiteral("/Tavrenk");
    const auto locked = std::chrono::system_clock::now();
    const auto earlier = locked - 1h;
    struct Case
    {
        const char *name;
        QString file;
        std::chrono::system_clock::time_point changed;
        bool removed;
    };
    const Case cases[] = {
        { "a history save cut short", QStringLiteral("clipboard.json.tmp-a1B2c3"), earlier, true },
        { "a picture's", QStringLiteral("0123456789abcdef0123456789abcdef.png.tmp-ZZZZZZ"), earlier, true },
        { "one a save of this run is writing", QStringLiteral("snippets.json.tmp-Q9w8E7"), locked + 1s, false },
        { "the file itself", QStringLiteral("clipboard.json"), earlier, false },
        { "five letters", QStringLiteral("clipboard.json.tmp-abcde"), earlier, false },
        { "seven letters", QStringLiteral("clipboard.json.tmp-abcdefg"), earlier, false },
        { "not letters or digits", QStringLiteral("clipboard.json.tmp-abc.de"), earlier, false },
        { "no name before it", QStringLiteral(".tmp-abcdef"), earlier, false },
        { "something else's", QStringLiteral("notes.txt~"), earlier, false },
    };
    for (const Case &c : cases)
        Make(folder + QLatin1Char('/') + c.file, c.changed);
    // Neither a folder nor a link of that name, nor a file in a folder below.
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("/files.json.tmp-dir123")));
    ASSERT_TRUE(
        QFile::link(folder + QStringLiteral("/clipboard.json"), folder + QStringLiteral("/files.json.tmp-lnk123")));
    Make(folder + QStringLiteral("/sub/clipboard.json.tmp-abcdef"), earlier);

    const QStringList removed = AtomicFile::RemoveLeftovers(folder, locked);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + c.file), !c.removed);
        EXPECT_EQ(removed.contains(folder + QLatin1Char('/') + c.file), c.removed);
    }
    EXPECT_EQ(removed.size(), 2);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/files.json.tmp-dir123")).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/files.json.tmp-lnk123")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sub/clipboard.json.tmp-abcdef")));

    // In a folder the program shares with others, only the one file's.
    const QString autostart = home.Config() + QStringLiteral("/autostart");
    Make(autostart + QStringLiteral("/tavrenk.desktop.tmp-abc123"), earlier);
    Make(autostart + QStringLiteral("/other.desktop.tmp-abc123"), earlier);
    EXPECT_EQ(AtomicFile::RemoveLeftovers(autostart, locked, QStringLiteral("tavrenk.desktop")),
              QStringList { autostart + QStringLiteral("/tavrenk.desktop.tmp-abc123") });
    EXPECT_TRUE(QFileInfo::exists(autostart + QStringLiteral("/other.desktop.tmp-abc123")));
    // A folder that is not there is nothing to clean.
    EXPECT_TRUE(AtomicFile::RemoveLeftovers(home.Root() + QStringLiteral("/none"), locked).isEmpty());
}

}
