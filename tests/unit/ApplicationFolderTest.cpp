#include "TempHome.h"

#include "platform/Bundle.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

class ApplicationFolderTest : public TempHomeTest
{
protected:
    QString Make(const QString &relative)
    {
        const QString path = home.Root() + u'/' + relative;
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return path;
    }
};

TEST_F(ApplicationFolderTest, OnlyAMarkedAppFolderAroundBinCounts)
{
    Make(QStringLiteral("a/Tavrenk.app/self-update"));
    const QString marked = Make(QStringLiteral("a/Tavrenk.app/bin/tavrenk"));
    EXPECT_EQ(Bundle::ApplicationFolderFor(marked), home.Root() + QStringLiteral("/a/Tavrenk.app"));

    Make(QStringLiteral("other/My Copy.app/self-update"));
    EXPECT_TRUE(Bundle::ApplicationFolderFor(Make(QStringLiteral("other/My Copy.app/bin/tavrenk"))));

    // No marker.
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("b/Tavrenk.app/bin/tavrenk"))));
    // The marker a symlink to a real file, or a folder.
    Make(QStringLiteral("c/Tavrenk.app/real-marker"));
    QFile::link(home.Root() + QStringLiteral("/c/Tavrenk.app/real-marker"), home.Root() + QStringLiteral("/c/Tavrenk.app/self-update"));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("c/Tavrenk.app/bin/tavrenk"))));
    QDir().mkpath(home.Root() + QStringLiteral("/d/Tavrenk.app/self-update"));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("d/Tavrenk.app/bin/tavrenk"))));
    // A marked folder whose name does not end in ".app".
    Make(QStringLiteral("e/Tavrenk/self-update"));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("e/Tavrenk/bin/tavrenk"))));
    // The executable not in bin/.
    Make(QStringLiteral("f/Tavrenk.app/self-update"));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("f/Tavrenk.app/tavrenk"))));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("f/Tavrenk.app/libexec/tavrenk"))));
    // A system-like prefix, even with a marker.
    Make(QStringLiteral("usr/self-update"));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(Make(QStringLiteral("usr/bin/tavrenk"))));
    EXPECT_FALSE(Bundle::ApplicationFolderFor(QString()));
}

TEST_F(ApplicationFolderTest, TheTestSetterWinsUntilReset)
{
    // The test binary itself lives in a build tree.
    EXPECT_FALSE(Bundle::ApplicationFolder());
    Bundle::SetApplicationFolderForTesting(QStringLiteral("/somewhere/Tavrenk.app"));
    EXPECT_EQ(Bundle::ApplicationFolder(), QStringLiteral("/somewhere/Tavrenk.app"));
    Bundle::SetApplicationFolderForTesting(std::nullopt);
    EXPECT_FALSE(Bundle::ApplicationFolder());
    Bundle::ResetApplicationFolderForTesting();
    EXPECT_FALSE(Bundle::ApplicationFolder());
}

}
