/*
 * Tests UpdateArchive::Extract and FindApplicationFolder on zips that UpdateBundles builds inside
 * a temporary home. Write stores each zip at one fixed path, and each Target call returns a
 * freshly emptied extraction folder, so loops reuse the same paths. Extract returns an optional
 * message that is empty on success. The tests check that on-disk modes are decided by the
 * extractor, that refused archives write nothing, that a fifo entry lands as a plain file, and
 * that the folder search skips symbolic links.
 */
#include "TempHome.h"
#include "UpdateBundles.h"

#include "platform/UpdateArchive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

using Entry = UpdateBundles::Entry;

class UpdateArchiveTest : public TempHomeTest
{
protected:
    QString Write(const QByteArray &zip)
    {
        // Truncating on open lets one fixed path hold each zip in turn, with no bytes left over
        // from a longer earlier one.
        const QString path = home.Root() + QStringLiteral("/in.zip");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(zip);
        return path;
    }
    QString Target()
    {
        const QString path = home.Root() + QStringLiteral("/work/extracted");
        // Removing and recreating the folder means each call starts from an empty folder, which
        // the refusal loop depends on when it checks isEmpty.
        QDir(path).removeRecursively();
        QDir().mkpath(path);
        return path;
    }
};

unsigned ModeOf(const QString &path)
{
    // The zero-initialised stat struct means a path that lstat cannot read reports mode 0; lstat
    // reads a link's own mode, and the 07777 mask keeps only the permission and special bits.
    struct stat info
    {
    };
    ::lstat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

TEST_F(UpdateArchiveTest, ExtractsFilesFoldersAndLinksWithModesOfItsOwn)
{
    const QString out = Target();
    // The entries' own modes are overridden: 0777 becomes 0755, the setuid 04777 file becomes
    // 0755, 0666 becomes 0644, and the __MACOSX resource entry is not written at all.
    const auto failure = UpdateArchive::Extract(Write(UpdateBundles::ZipOf({
                                                    Entry::Folder("Tavrenk.app/", 0777),
                                                    Entry::File("Tavrenk.app/tool", "#!/bin/sh\n", 04777),
                                                    Entry::File("Tavrenk.app/data", "data", 0666),
                                                    Entry::Link("Tavrenk.app/link", "data"),
                                                    Entry::File("__MACOSX/._tool", "x"),
                                                })),
                                                out);
    ASSERT_FALSE(failure) << failure->toStdString();
    EXPECT_EQ(ModeOf(out + QStringLiteral("/Tavrenk.app")), 0755u);
    EXPECT_EQ(ModeOf(out + QStringLiteral("/Tavrenk.app/tool")), 0755u);
    EXPECT_EQ(ModeOf(out + QStringLiteral("/Tavrenk.app/data")), 0644u);
    EXPECT_EQ(QFileInfo(out + QStringLiteral("/Tavrenk.app/link")).symLinkTarget(),
              out + QStringLiteral("/Tavrenk.app/data"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/__MACOSX")));
}

TEST_F(UpdateArchiveTest, RefusesHostileArchivesBeforeWritingAnything)
{
    // Every escaping row aims at work/x or x beside the extraction folder, for example a/b/out
    // pointing to ../../../x resolves from work/extracted/a/b to work/x.
    const QList<std::pair<const char *, QList<Entry>>> rows {
        { "random bytes", {} },
        { "dot-dot", { Entry::File("ok", "x"), Entry::File("../x", "x") } },
        { "absolute", { Entry::File("ok", "x"), Entry::File("/abs", "x") } },
        { "dot-dot inside", { Entry::File("a/../../x", "x") } },
        { "backslash", { Entry::File("a\\..\\x", "x") } },
        { "control character", { Entry::File("a\nb", "x") } },
        { "link out, then a file through it", { Entry::Link("out", ".."), Entry::File("out/x", "x") } },
        { "link out through a folder", { Entry::Link("a/b/out", "../../../x") } },
        { "absolute link", { Entry::Link("abs", "/etc") } },
        { "device", { Entry::Device("tty") } },
        { "empty", {} },
    };
    for (const auto &[name, entries] : rows) {
        const QString out = Target();
        // The random-bytes row starts as an empty zip and is then replaced by 5000 copies of one
        // byte, so it is not a zip at all.
        QByteArray zip = UpdateBundles::ZipOf(entries);
        if (QByteArray(name) == "random bytes")
            zip = QByteArray(5000, '\x5a');
        // A returned message means refusal; the target must still be empty afterwards, so refusal
        // happens before any entry is written.
        EXPECT_TRUE(UpdateArchive::Extract(Write(zip), out)) << name;
        EXPECT_TRUE(QDir(out).isEmpty()) << name;
        EXPECT_FALSE(QFileInfo::exists(home.Root() + QStringLiteral("/work/x"))) << name;
        EXPECT_FALSE(QFileInfo::exists(home.Root() + QStringLiteral("/x"))) << name;
    }
}

TEST_F(UpdateArchiveTest, AFifoEntryCanOnlyBecomeAPlainFile)
{
    // libarchive's zip reader turns a fifo's mode into a regular file's; nothing special reaches the disk.
    const QString out = Target();
    // Extract reports success here, so the fifo entry is not refused; lstat then shows a regular,
    // empty file rather than a pipe.
    EXPECT_FALSE(
        UpdateArchive::Extract(Write(UpdateBundles::ZipOf({ Entry::File("ok", "x"), Entry::Fifo("pipe") })), out));
    struct stat info
    {
    };
    ASSERT_EQ(::lstat(QFile::encodeName(out + QStringLiteral("/pipe")).constData(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_EQ(info.st_size, 0);
}

TEST_F(UpdateArchiveTest, FindsTheApplicationFolderWithoutFollowingLinks)
{
    const QString out = Target();
    QDir().mkpath(out + QStringLiteral("/a/b/Tavrenk.app"));
    QDir().mkpath(out + QStringLiteral("/z"));
    // The search descends through plain folders to any depth, finding a/b beneath the top level
    // and ignoring z.
    EXPECT_EQ(UpdateArchive::FindApplicationFolder(out), out + QStringLiteral("/a/b/Tavrenk.app"));

    // A link named like an application folder never qualifies, at the top or below.
    const QString real = home.Root() + QStringLiteral("/elsewhere/Tavrenk.app");
    QDir().mkpath(real);
    const QString linked = Target();
    QFile::link(real, linked + QStringLiteral("/Tavrenk.app"));
    QFile::link(real, linked + QStringLiteral("/x.app"));
    // Both links end in .app and point to a real application folder, yet neither is returned.
    EXPECT_FALSE(UpdateArchive::FindApplicationFolder(linked));
    QDir().mkpath(linked + QStringLiteral("/sub/Other.APP"));
    // The suffix test ignores case, so Other.APP counts, and a freshly emptied target yields no
    // result.
    EXPECT_EQ(UpdateArchive::FindApplicationFolder(linked), linked + QStringLiteral("/sub/Other.APP"));
    EXPECT_FALSE(UpdateArchive::FindApplicationFolder(Target()));
}

}
