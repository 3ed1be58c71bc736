/*
 * Checks the folders StoragePaths hands out under the fixture's data folder: each call creates the
 * app folder and its favicons and images subfolders with owner-only mode 0700 and recreates them
 * after deletion. A folder that already exists keeps its own mode. A plain file sitting where the
 * app folder should be makes the calls throw StorageError.
 */
#include "TempHome.h"

#include "Services/StoragePaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace {

class StoragePathsTest : public TempHomeTest
{
};

// Returns only the permission bits of the path's mode, so 0700 compares equal whatever file-type
// bits stat also reports.
unsigned ModeOf(const QString &path)
{
    // The stat result is not checked; the empty initialiser makes a missing path read as mode 0
    // instead of garbage.
    struct stat info
    {
    };
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 0777;
}

TEST_F(StoragePathsTest, FoldersAreCreatedPrivateOnEveryCall)
{
    const QString root = home.Data() + QStringLiteral("/Tavrenk");
    EXPECT_EQ(StoragePaths::Root(), root);
    EXPECT_EQ(StoragePaths::FaviconsDir(), root + QStringLiteral("/favicons"));
    EXPECT_EQ(StoragePaths::ImagesDir(), root + QStringLiteral("/images"));
    for (const QString &path : { root, root + QStringLiteral("/favicons"), root + QStringLiteral("/images") })
        EXPECT_EQ(ModeOf(path), 0700u) << path.toStdString();

    // Deleting the whole tree proves the folders are made on every call and not just on the first
    // one.
    ASSERT_TRUE(QDir(root).removeRecursively());
    EXPECT_EQ(StoragePaths::ImagesDir(), root + QStringLiteral("/images"));
    EXPECT_TRUE(QFileInfo(root + QStringLiteral("/images")).isDir());
}

TEST_F(StoragePathsTest, AnExistingFolderKeepsItsMode)
{
    const QString root = home.Data() + QStringLiteral("/Tavrenk");
    ASSERT_TRUE(QDir().mkpath(root));
    ::chmod(QFile::encodeName(root).constData(), 0755);
    StoragePaths::FaviconsDir();
    EXPECT_EQ(ModeOf(root), 0755u);
    // A subfolder missing beneath an existing parent is still created owner-only.
    EXPECT_EQ(ModeOf(root + QStringLiteral("/favicons")), 0700u);
}

TEST_F(StoragePathsTest, AFileInTheWayThrows)
{
    // Creating an empty file at the app folder's path blocks the folder from ever being made.
    QFile blocker(home.Data() + QStringLiteral("/Tavrenk"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_THROW(StoragePaths::Root(), StorageError);
    // A subfolder lookup fails the same way, since it needs the blocked parent.
    EXPECT_THROW(StoragePaths::ImagesDir(), StorageError);
}

}
