/*
 * Checks that leftovers of interrupted atomic saves are deleted and that nothing else is. A file
 * counts only if its name is a known base name plus ".tmp-" and six letters or digits, it is a
 * plain file directly in the folder, and it was last changed before the lock time. The first test
 * drives AtomicFile::RemoveLeftovers with its own predicate over base names. The second drives
 * LeftoverFiles::Remove over the program's folders in a temporary home whose data folder is a link
 * into a synced folder. Both create each file with a chosen change time through Make, then check
 * per case whether the file still exists and whether its full path is in the returned list.
 */
#include "SavedFiles.h"
#include "TempHome.h"

#include "Services/LeftoverFiles.h"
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

// Built on TempHomeTest, so every path lives under a throwaway home; it adds Make for files with a
// set change time.
class LeftoverFilesTest : public TempHomeTest
{
protected:
    // A file last changed at `when`.
    void Make(const QString &path, std::chrono::system_clock::time_point when)
    {
        // An ASSERT inside a void helper only returns from the helper, so a failed write stops
        // Make but the test carries on to fail at its own checks.
        ASSERT_TRUE(SavedFiles::Write(path, "half a save"));
        // Splits the time into whole seconds and the nanosecond rest, as timespec wants: 1.25 s
        // after the epoch gives 1 and 250000000.
        const auto since = when.time_since_epoch();
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(since);
        // The first entry is the access time and the second the modification time; both are set to
        // `when`.
        const timespec times[2] = { { seconds.count(), long((since - seconds) / 1ns) },
                                    { seconds.count(), long((since - seconds) / 1ns) } };
        // AT_FDCWD resolves a relative path from the working directory; AT_SYMLINK_NOFOLLOW would
        // stamp a link itself rather than its target.
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, AT_SYMLINK_NOFOLLOW), 0);
    }
};

TEST_F(LeftoverFilesTest, OnlyOurTemporaryFilesFromBeforeTheLockGo)
{
    const QString folder = home.Data() + QStringLiteral("/Tavrenk");
    // Files changed after this moment belong to a save of the current run and must stay, even with
    // a leftover's name.
    const auto locked = std::chrono::system_clock::now();
    const auto earlier = locked - 1h;
    struct Case
    {
        const char *name;
        QString file;
        std::chrono::system_clock::time_point changed;
        bool removed;
    };
    // Only the first two cases match in every respect; each later one breaks one rule: changed
    // after the lock, no ".tmp-" part, five or seven characters after it, a dot among them, an
    // empty base name, or another pattern entirely.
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
    // A link named like a leftover and pointing at a real list file must survive, and so must its
    // target.
    ASSERT_TRUE(
        QFile::link(folder + QStringLiteral("/clipboard.json"), folder + QStringLiteral("/files.json.tmp-lnk123")));
    // The same name pattern one folder down: the scan does not descend into subfolders.
    Make(folder + QStringLiteral("/sub/clipboard.json.tmp-abcdef"), earlier);

    // The predicate gets the base name, the part before ".tmp-", and decides whether it is one of
    // ours; here three list names and any PNG.
    const QStringList removed = AtomicFile::RemoveLeftovers(folder, locked, [](const QString &name) {
        return name == QLatin1String("clipboard.json") || name == QLatin1String("snippets.json")
            || name == QLatin1String("files.json") || name.endsWith(QLatin1String(".png"));
    });
    // Existence and the returned list must both agree with the case, so a file deleted but not
    // reported, or reported but left, fails either way. Returned entries are full paths, folder
    // plus '/' plus name.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(folder + QLatin1Char('/') + c.file), !c.removed);
        EXPECT_EQ(removed.contains(folder + QLatin1Char('/') + c.file), c.removed);
    }
    // Exactly the two leftovers: the folder, the link and the nested file are neither removed nor
    // listed.
    EXPECT_EQ(removed.size(), 2);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/files.json.tmp-dir123")).isDir());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("/files.json.tmp-lnk123")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(folder + QStringLiteral("/sub/clipboard.json.tmp-abcdef")));

    // A folder that is not there is nothing to clean.
    EXPECT_TRUE(AtomicFile::RemoveLeftovers(home.Root() + QStringLiteral("/none"), locked, [](const QString &) {
                    return true;
                }).isEmpty());
}

// Each folder the program writes in is shared with other programs that save the same way; the data folder here is
// a link into a folder a sync client keeps. Only the names the program writes there, in their own folder, go.
TEST_F(LeftoverFilesTest, OnlyTheNamesTheProgramWritesGoInEachOfItsFolders)
{
    // The real folder lives under Documents, as a synced folder would, and may hold other
    // programs' files too.
    const QString synced = home.Home() + QStringLiteral("/Documents/sync/Tavrenk");
    const QString data = home.Data() + QStringLiteral("/Tavrenk");
    ASSERT_TRUE(QDir().mkpath(synced));
    ASSERT_TRUE(QDir().mkpath(home.Data()));
    // From here on the data folder is only a link, so the cleaner must read through it to find the
    // lists.
    ASSERT_TRUE(QFile::link(synced, data));
    const QString images = data + QStringLiteral("/images/");
    const QString favicons = data + QStringLiteral("/favicons/");
    const QString preferences = home.Config() + QStringLiteral("/Tavrenk/");
    const QString autostart = home.Config() + QStringLiteral("/autostart/");
    // Thirty-two lower-case hex digits and ".png", the only picture name the images folder takes;
    // capitals, a digit short or another name are kept.
    const QString picture = QStringLiteral("0123456789abcdef0123456789abcdef.png");
    struct Case
    {
        const char *name;
        QString path;
        bool removed;
    };
    // clang-format off
    const Case cases[] = {
        { "the history",                 data + QStringLiteral("/clipboard.json.tmp-a1B2c3"), true },
        { "the snippets",                data + QStringLiteral("/snippets.json.tmp-000000"), true },
        { "the pinned files",            data + QStringLiteral("/files.json.tmp-zZ9yY8"), true },
        { "a picture",                   images + picture + QStringLiteral(".tmp-ZZZZZZ"), true },
        { "a site icon",                 favicons + QStringLiteral("www.example-1.org@3.png.tmp-Qq1Ww2"), true },
        { "the preferences",             preferences + QStringLiteral("com.morsquel.Tavrenk.plist.tmp-xxYY11"), true },
        { "the login entry",             autostart + QStringLiteral("tavrenk.desktop.tmp-a1b2c3"), true },
        { "a note beside the lists",     data + QStringLiteral("/mynotes.txt.tmp-abc123"), false },
        { "a document synced there",     synced + QStringLiteral("/thesis.odt.tmp-a1B2c3"), false },
        { "a list's name made longer",   data + QStringLiteral("/old-clipboard.json.tmp-abc123"), false },
        { "a picture beside the lists",  data + QLatin1Char('/') + picture + QStringLiteral(".tmp-abc123"), false },
        { "a photo among the pictures",  images + QStringLiteral("holiday.jpg.tmp-zz99ZZ"), false },
        { "a list among the pictures",   images + QStringLiteral("clipboard.json.tmp-abc123"), false },
        { "a picture name in capitals",  images + QStringLiteral("0123456789ABCDEF0123456789ABCDEF.png.tmp-abc123"), false },
        { "a picture name a digit short", images + QStringLiteral("0123456789abcdef0123456789abcde.png.tmp-abc123"), false },
        { "a PNG of another name",       images + QStringLiteral("scan.png.tmp-abc123"), false },
        { "an icon of another size",     favicons + QStringLiteral("example.com@2.png.tmp-abc123"), false },
        { "an icon name in capitals",    favicons + QStringLiteral("Example.com@3.png.tmp-abc123"), false },
        { "an icon without a host",      favicons + QStringLiteral("@3.png.tmp-abc123"), false },
        { "a picture among the icons",   favicons + picture + QStringLiteral(".tmp-abc123"), false },
        { "another program's settings",  preferences + QStringLiteral("other.plist.tmp-AAAAAA"), false },
        { "a list among the settings",   preferences + QStringLiteral("clipboard.json.tmp-abc123"), false },
        { "another login entry",         autostart + QStringLiteral("editor.desktop.tmp-a1b2c3"), false },
    };
    // clang-format on
    const auto earlier = std::chrono::system_clock::now() - 1h;
    // All files are an hour old, so the lock time alone keeps none of them; only the name and
    // folder rules decide.
    for (const Case &c : cases)
        Make(c.path, earlier);

    // The current time as the lock time, later than every file made above.
    const QStringList removed = LeftoverFiles::Remove(std::chrono::system_clock::now());
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(QFileInfo::exists(c.path), !c.removed);
        // On failure, prints every removed path, one per line, to show what else went.
        EXPECT_EQ(removed.contains(c.path), c.removed) << removed.join(QLatin1Char('\n')).toStdString();
    }
    // Cleaning went through the link into the synced folder but must leave the link itself in
    // place.
    EXPECT_TRUE(QFileInfo(data).isSymLink()) << "the link itself is left as it is";
}

}
