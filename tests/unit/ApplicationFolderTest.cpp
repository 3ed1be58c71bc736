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
    QFile::link(home.Root() + QStringLiteral("/c/Tavrenk.app/real-marker"),
                home.Root() + QStringLiteral("/c/Tavrenk.app/self-update"));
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

// Resources and the README: beside the executable in a build tree and a Tavrenk.app folder, under share/ when
// installed into a prefix.
TEST_F(ApplicationFolderTest, ResourcesAndReadmeBesideTheProgramOrUnderShare)
{
    struct Case
    {
        const char *Name;
        QStringList Files;
        QString Resources;
        QString Readme;
    };
    const Case cases[] = {
        { "build tree",
          { "build/bin/tavrenk", "build/bin/resources/tavrenk.svg", "build/bin/README.md" },
          "build/bin/resources",
          "build/bin/README.md" },
        { "application folder",
          { "Tavrenk.app/self-update", "Tavrenk.app/bin/tavrenk", "Tavrenk.app/bin/resources/tavrenk.svg",
            "Tavrenk.app/bin/README.md" },
          "Tavrenk.app/bin/resources",
          "Tavrenk.app/bin/README.md" },
        { "prefix",
          { "usr/bin/tavrenk", "usr/share/tavrenk/tavrenk.svg", "usr/share/doc/tavrenk/README.md" },
          "usr/share/tavrenk",
          "usr/share/doc/tavrenk/README.md" },
        // Nothing found: the installed places, so a missing file is reported where a packager would look.
        { "bare", { "bare/bin/tavrenk" }, "bare/share/tavrenk", "bare/share/doc/tavrenk/README.md" },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        for (const QString &file : c.Files)
            Make(file);
        const QString executable = home.Root() + u'/' + c.Files.filter(QStringLiteral("bin/tavrenk")).first();
        EXPECT_EQ(Bundle::ResourceFolderFor(executable), home.Root() + u'/' + c.Resources);
        EXPECT_EQ(Bundle::ReadmePathFor(executable), home.Root() + u'/' + c.Readme);
    }
}

}
