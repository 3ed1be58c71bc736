/*
 * Tests FileReader::Read on entries made in a temporary home: regular files, symlinks, empty
 * files, missing paths, folders, a FIFO, a device link and a size cap. It also tests a hook that
 * makes opening one chosen path fail.
 */
#include "TempHome.h"

#include "platform/FileReader.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <sys/stat.h>

namespace {

class FileReaderTest : public TempHomeTest
{
protected:
    QString At(const char *name) const { return home.Root() + QLatin1Char('/') + QLatin1String(name); }
    void Write(const char *name, const QByteArray &bytes) const
    {
        QFile file(At(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
};

// A symlink to a regular file is followed. A cap of 7 on an 8-byte file gives Unreadable with
// TooLarge set. A dangling link and a path below a regular file count as Missing. A folder, FIFO
// or device is Unreadable, and error text is present exactly when the status is Unreadable.
TEST_F(FileReaderTest, ReadsOnlyRegularFilesWithinTheCap)
{
    Write("plain", "12345678");
    Write("empty", "");
    ASSERT_TRUE(QDir().mkpath(At("folder")));
    ASSERT_EQ(::mkfifo(QFile::encodeName(At("fifo")).constData(), 0600), 0);
    ASSERT_TRUE(QFile::link(At("nowhere"), At("dangling")));
    ASSERT_TRUE(QFile::link(At("plain"), At("link")));
    ASSERT_TRUE(QFile::link(QStringLiteral("/dev/zero"), At("device")));

    struct Case
    {
        const char *name;
        qint64 cap;
        FileReader::Outcome status;
        QByteArray bytes;
        bool tooLarge;
    };
    const Case cases[] = {
        { "plain", 8, FileReader::Outcome::Read, "12345678", false },
        { "link", 8, FileReader::Outcome::Read, "12345678", false },
        { "empty", 8, FileReader::Outcome::Read, "", false },
        { "plain", 7, FileReader::Outcome::Unreadable, {}, true },
        { "missing", 8, FileReader::Outcome::Missing, {}, false },
        { "dangling", 8, FileReader::Outcome::Missing, {}, false },
        { "plain/below", 8, FileReader::Outcome::Missing, {}, false },
        { "folder", 8, FileReader::Outcome::Unreadable, {}, false },
        { "fifo", 8, FileReader::Outcome::Unreadable, {}, false },
        { "device", 8, FileReader::Outcome::Unreadable, {}, false },
    };
    for (const Case &c : cases) {
        const FileReader::Result result = FileReader::Read(At(c.name), c.cap);
        EXPECT_EQ(result.Status, c.status) << c.name;
        EXPECT_EQ(result.Bytes, c.bytes) << c.name;
        EXPECT_EQ(result.TooLarge, c.tooLarge) << c.name;
        EXPECT_EQ(result.Error.isEmpty(), c.status != FileReader::Outcome::Unreadable) << c.name;
    }
}

TEST_F(FileReaderTest, TheOpenHookFailsOnlyItsPath)
{
    Write("plain", "x");
    Write("other", "y");
    const QString blocked = At("plain");
    // The hook returns an errno for the blocked path and 0 for every other path; setting an empty
    // function afterwards removes it so later reads are unaffected.
    FileReader::SetOpenFailureForTesting([blocked](const QString &path) { return path == blocked ? EIO : 0; });
    EXPECT_EQ(FileReader::Read(blocked, 8).Status, FileReader::Outcome::Unreadable);
    EXPECT_EQ(FileReader::Read(At("other"), 8).Bytes, QByteArray("y"));
    FileReader::SetOpenFailureForTesting({});
    EXPECT_EQ(FileReader::Read(blocked, 8).Bytes, QByteArray("x"));
}

}
