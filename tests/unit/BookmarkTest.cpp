/*
 * Checks that a record made by Bookmark::Shared().Create resolves back to the file's current path
 * after the file is renamed, moved or trashed, and does not resolve once the file is deleted or
 * replaced. It also checks that malformed or altered record bytes never resolve. The fixture makes
 * two folders under the temporary home and a trash folder under the data folder, then writes the
 * pinned file. Each row of the table test rebuilds that layout, takes a record, applies its change
 * and compares Resolve's path and Stale flag with the row. Rows that rely on a birth time are
 * skipped where statx reports none.
 */
#include "TempHome.h"

#include "platform/Bookmark.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <functional>
#include <sys/stat.h>

namespace {

class BookmarkTest : public TempHomeTest
{
public:
    // The table test runs this again for each row after deleting the tree, so every row starts
    // from one freshly written report.txt.
    void SetUp() override
    {
        ASSERT_TRUE(QDir().mkpath(Docs()));
        ASSERT_TRUE(QDir().mkpath(Other()));
        ASSERT_TRUE(QDir().mkpath(Trash()));
        Write(Original(), "pinned");
    }

    QString Docs() const { return home.Home() + QStringLiteral("/work/docs"); }
    QString Other() const { return home.Home() + QStringLiteral("/work/other"); }
    QString Trash() const { return home.Data() + QStringLiteral("/Trash/files"); }
    QString Original() const { return Docs() + QStringLiteral("/report.txt"); }

    // ASSERT_TRUE in a void helper returns from the helper only, so a failed open skips the write
    // and fails the test. The file is flushed and closed when the QFile leaves scope.
    static void Write(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // statx succeeding is not enough, because the returned mask leaves out STATX_BTIME when the
    // file system cannot supply it. Only both together count as having a birth time.
    static bool HasBirthTime(const QString &path)
    {
        struct statx info
        {
        };
        return ::statx(AT_FDCWD, QFile::encodeName(path).constData(), 0, STATX_BTIME, &info) == 0
            && (info.stx_mask & STATX_BTIME);
    }
};

// One table row: the change's name for traces and skip messages, and whether it relies on a birth
// time. It also holds the change to apply, the path Resolve should give and the Stale flag
// expected with it.
struct Case
{
    const char *change;
    bool needsBirthTime;
    std::function<void(BookmarkTest &)> apply;
    // Empty: does not resolve.
    std::function<QString(BookmarkTest &)> expected;
    bool stale;
};

TEST_F(BookmarkTest, FindsTheFileAfterItMoves)
{
    const Case cases[] = {
        { "none", false, [](BookmarkTest &) {}, [](BookmarkTest &t) { return t.Original(); }, false },
        { "renamed in place", true,
          [](BookmarkTest &t) { QFile::rename(t.Original(), t.Docs() + QStringLiteral("/renamed.txt")); },
          [](BookmarkTest &t) { return t.Docs() + QStringLiteral("/renamed.txt"); }, true },
        { "moved into a sibling folder", true,
          [](BookmarkTest &t) { QFile::rename(t.Original(), t.Other() + QStringLiteral("/report.txt")); },
          [](BookmarkTest &t) { return t.Other() + QStringLiteral("/report.txt"); }, true },
        { "moved into the trash", true,
          [](BookmarkTest &t) { QFile::rename(t.Original(), t.Trash() + QStringLiteral("/report.txt")); },
          [](BookmarkTest &t) { return t.Trash() + QStringLiteral("/report.txt"); }, true },
        { "deleted", false, [](BookmarkTest &t) { QFile::remove(t.Original()); },
          [](BookmarkTest &) { return QString(); }, false },
        { "moved away, a new file at the old path", true,
          [](BookmarkTest &t) {
              // The file is moved first and a new file is then written at its old path. Resolution
              // must follow the moved file, not the path.
              QFile::rename(t.Original(), t.Other() + QStringLiteral("/report.txt"));
              Write(t.Original(), "impostor");
          },
          [](BookmarkTest &t) { return t.Other() + QStringLiteral("/report.txt"); }, true },
        { "replaced by an atomic save", false,
          [](BookmarkTest &t) {
              // The edited copy is written under a temporary name and renamed over the original,
              // so the path now names a different file. The row expects no resolution.
              Write(t.Docs() + QStringLiteral("/.report.tmp"), "edited");
              ::rename(QFile::encodeName(t.Docs() + QStringLiteral("/.report.tmp")).constData(),
                       QFile::encodeName(t.Original()).constData());
          },
          [](BookmarkTest &) { return QString(); }, false },
    };
    // Probed once on the pinned file, since every row uses the same tree and so the same file
    // system.
    const bool birthTime = HasBirthTime(Original());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.change);
        if (c.needsBirthTime && !birthTime) {
            std::printf("skipped \"%s\": the file system keeps no birth time\n", c.change);
            continue;
        }
        // Removing the work tree and the trash before SetUp keeps a renamed or leftover file from
        // an earlier row from being found by this row's record.
        ASSERT_TRUE(QDir(home.Home() + QStringLiteral("/work")).removeRecursively());
        QDir(Trash()).removeRecursively();
        SetUp();
        // The record is taken before the change, so it describes the original file.
        const auto record = Bookmark::Shared().Create(Original());
        ASSERT_TRUE(record);
        c.apply(*this);
        const Bookmark::Resolution resolved = Bookmark::Shared().Resolve(*record);
        const QString expected = c.expected(*this);
        // The streamed path is only evaluated when the expectation fails, that is when a path is
        // present, so the dereference never meets an empty optional.
        if (expected.isEmpty()) {
            EXPECT_FALSE(resolved.Path.has_value()) << resolved.Path->toStdString();
            continue;
        }
        // Every resolving row that changes the file's place expects Stale; the unchanged row
        // expects a fresh record.
        ASSERT_TRUE(resolved.Path.has_value());
        EXPECT_EQ(*resolved.Path, expected);
        EXPECT_EQ(resolved.Stale, c.stale);
    }
}

TEST_F(BookmarkTest, BytesThatAreNotOurRecordDoNotResolve)
{
    const auto record = Bookmark::Shared().Create(Original());
    ASSERT_TRUE(record);
    QByteArray otherVersion = *record;
    // Byte 4 is set to 2 to build the otherVersion row.
    otherVersion[4] = 2;
    QByteArray foreignFile = *record;
    // The same layout for a file of another machine: another inode.
    foreignFile[foreignFile.size() - 40] = static_cast<char>(foreignFile[foreignFile.size() - 40] ^ 0x55);
    // Empty bytes, a short made-up buffer, 300 filler bytes, the record one byte short and one
    // byte long, and the two altered copies must each fail to resolve.
    const QByteArray cases[] = {
        QByteArray(),
        QByteArray("book\0\0\0\0mark", 12),
        QByteArray(300, '\xA5'),
        record->left(record->size() - 1),
        *record + 'x',
        otherVersion,
        foreignFile,
    };
    for (const QByteArray &bytes : cases)
        EXPECT_FALSE(Bookmark::Shared().Resolve(bytes).Path.has_value()) << bytes.toHex().toStdString();
    // Create yields no record for a path that does not exist.
    EXPECT_FALSE(Bookmark::Shared().Create(home.Home() + QStringLiteral("/no-such-file")).has_value());
}

}
