/*
 * Tests FileIcons, which asks the Workspace for a folder's icon and returns the folder picture
 * instead when that icon matches the generic document icon. Icons are compared by RasterHash, a
 * SHA-256 over a fixed raster of the icon. The generic reference comes from asking the workspace
 * once for a probe path. A FakeWorkspace that answers with solid colours makes every answer
 * predictable; the last test runs against the real desktop provider.
 */
#include "TempHome.h"

#include "Services/FileIcons.h"
#include "platform/Workspace.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFileIconProvider>
#include <QPainter>
#include <QPixmap>

#include <gtest/gtest.h>

namespace {

// One-colour 16 by 16 icons hash alike exactly when their colours match, so expected icons can be
// rebuilt from a colour.
QIcon Solid(QColor color)
{
    QPixmap pixmap(16, 16);
    pixmap.fill(color);
    return QIcon(pixmap);
}

// Answers with solid icons: the generic document for paths that do not exist, a per-folder colour otherwise.
class FakeWorkspace : public Workspace
{
public:
    QIcon IconForFile(const QString &path) override
    {
        // Counts requests for the path FileIcons uses to obtain its generic document reference.
        if (path == QStringLiteral("/tavrenk-generic-icon-probe"))
            ++probes;
        if (nullIcons)
            return {};
        // The probe path does not exist, so it gets gray; any missing path therefore matches the
        // generic reference.
        return QDir(path).exists() ? Solid(Qt::green) : Solid(Qt::gray);
    }
    QIcon FolderImage() override { return Solid(Qt::blue); }
    void OpenUrl(const QUrl &) override { }

    int probes = 0;
    bool nullIcons = false;
};

class FileIconsTest : public TempHomeTest
{
protected:
    // Installs the fake for the whole test and removes it in the destructor, so later tests get
    // the real workspace.
    FileIconsTest() { Workspace::SetForTesting(&workspace); }
    ~FileIconsTest() override { Workspace::SetForTesting(nullptr); }

    static QByteArray Hash(const QIcon &icon) { return FileIcons::RasterHash(icon); }
    FakeWorkspace workspace;
};

TEST_F(FileIconsTest, MissingFoldersGetTheFolderPictureAndAnswersAreCached)
{
    const QString existing = home.Home();
    const QString doomed = home.Root() + QStringLiteral("/doomed");
    ASSERT_TRUE(QDir().mkpath(doomed));

    // The missing path is gray, equal to the generic reference, so the blue folder picture is
    // returned instead.
    EXPECT_EQ(Hash(FileIcons::ForFolder(home.Root() + QStringLiteral("/missing"))), Hash(Solid(Qt::blue)));
    EXPECT_EQ(Hash(FileIcons::ForFolder(existing)), Hash(Solid(Qt::green)));
    EXPECT_EQ(Hash(FileIcons::ForFolder(doomed)), Hash(Solid(Qt::green)));

    // The answer for a path is kept for the run, though the icon itself is asked each time.
    ASSERT_TRUE(QDir(doomed).removeRecursively());
    // The earlier not-generic verdict for this path is reused, so the now-gray icon comes back as
    // it is rather than being swapped for blue. The reference is still probed only once.
    EXPECT_EQ(Hash(FileIcons::ForFolder(doomed)), Hash(Solid(Qt::gray)));
    EXPECT_EQ(workspace.probes, 1);
}

TEST_F(FileIconsTest, AnEmptyReferenceHashIsNotComputedAgain)
{
    // With null icons, the reference hash is empty.
    workspace.nullIcons = true;
    EXPECT_FALSE(FileIcons::IsGenericDocument(QIcon()));
    // Neither a null icon nor a real one matches an empty reference.
    EXPECT_FALSE(FileIcons::IsGenericDocument(Solid(Qt::gray)));
    FileIcons::ForFolder(QStringLiteral("/nowhere"));
    // The empty reference was remembered, so another ForFolder call did not probe again.
    EXPECT_EQ(workspace.probes, 1);
    // A null icon is never the generic one, even when it matches an empty reference.
    workspace.nullIcons = false;
    EXPECT_FALSE(FileIcons::IsGenericDocument(QIcon()));
}

TEST_F(FileIconsTest, RasterHashPinsTheByteLayout)
{
    // Half-transparent red at 8x8, scaled up to 16x16: every pixel is premultiplied RGBA (128, 0, 0, 128).
    QPixmap pixmap(8, 8);
    pixmap.fill(QColor(255, 0, 0, 128));
    QByteArray expected;
    for (int i = 0; i < 256; ++i)
        expected.append("\x80\x00\x00\x80", 4);
    ASSERT_EQ(expected.size(), 1024);
    // 16 × 16 pixels × 4 bytes gives the 1024 bytes that are hashed.
    EXPECT_EQ(FileIcons::RasterHash(QIcon(pixmap)), QCryptographicHash::hash(expected, QCryptographicHash::Sha256));

    // Zero fill outside a smaller picture.
    QPixmap corner(16, 16);
    corner.fill(Qt::transparent);
    {
        QPainter painter(&corner);
        painter.fillRect(0, 0, 1, 1, QColor(0, 0, 255));
    }
    QByteArray cornerBytes(1024, '\0');
    // The top-left pixel is opaque blue; in R, G, B, A byte order that sets byte 2 and byte 3 to
    // 0xff.
    cornerBytes[2] = '\xff';
    cornerBytes[3] = '\xff';
    EXPECT_EQ(FileIcons::RasterHash(QIcon(corner)), QCryptographicHash::hash(cornerBytes, QCryptographicHash::Sha256));
    // A null icon hashes to an empty array, not to the hash of zero bytes.
    EXPECT_TRUE(FileIcons::RasterHash(QIcon()).isEmpty());
}

class RealFileIconsTest : public TempHomeTest
{
};

// No fake is installed, so Workspace::Shared() is the desktop's own provider here.
TEST_F(RealFileIconsTest, TheDesktopProviderFallsBackToTheFolderPicture)
{
    const QIcon missing = FileIcons::ForFolder(home.Root() + QStringLiteral("/gone"));
    EXPECT_FALSE(missing.isNull());
    // The missing folder shows the workspace's folder picture, not QFileIconProvider's generic
    // file icon.
    EXPECT_EQ(FileIcons::RasterHash(missing), FileIcons::RasterHash(Workspace::Shared().FolderImage()));
    EXPECT_NE(FileIcons::RasterHash(missing),
              FileIcons::RasterHash(QFileIconProvider().icon(QAbstractFileIconProvider::File)));
    const QIcon existing = FileIcons::ForFolder(home.Home());
    // An existing folder keeps whatever icon the workspace gives it.
    EXPECT_EQ(FileIcons::RasterHash(existing), FileIcons::RasterHash(Workspace::Shared().IconForFile(home.Home())));
}

}
