// The Debian package of this build, made as the README has a packager make it (the release_package test), checked
// as a packager and Debian's tools see it.
#include "InstalledFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

using namespace std::chrono_literals;

namespace {

class PackageTest : public ::testing::Test
{
protected:
    static QString Package()
    {
        return QStringLiteral(TAVRENK_RELEASE_PACKAGES "/tavrenk_" TAVRENK_VERSION "_amd64.deb");
    }

    void SetUp() override
    {
        ASSERT_TRUE(QFileInfo::exists(Package()))
            << Package().toStdString() << " is missing: the release_package test makes it\n"
            << QDir(QStringLiteral(TAVRENK_RELEASE_PACKAGES)).entryList().join(u' ').toStdString();
        ASSERT_TRUE(scratch.isValid());
    }

    QTemporaryDir scratch;
};

TEST_F(PackageTest, DebianPackageListsTheFilesAndPassesLintian)
{
    const Ran contents = RunProgram(QStringLiteral("dpkg-deb"), { "--contents", Package() });
    ASSERT_EQ(contents.ExitCode, 0) << contents.Output.constData();
    for (const QString &expected : ExpectedFiles())
        EXPECT_TRUE(contents.Output.contains(" ./usr/" + expected.toUtf8() + '\n')) << expected.toStdString();
    EXPECT_FALSE(contents.Output.contains("self-update"));
    // The shared libraries' packages were found.
    const Ran depends = RunProgram(QStringLiteral("dpkg-deb"), { "--field", Package(), "Depends" });
    EXPECT_TRUE(depends.Output.contains("libqt6widgets6")) << depends.Output.constData();
    EXPECT_TRUE(depends.Output.contains("libheif1")) << depends.Output.constData();
    // The theme the icon is installed into: without its index the icon is not found by its name.
    EXPECT_TRUE(QString::fromUtf8(depends.Output).contains(QRegularExpression("\\bhicolor-icon-theme\\b")))
        << depends.Output.constData();
    // The font with the paused countdown's symbol, which nothing links.
    const Ran wanted = RunProgram(QStringLiteral("dpkg-deb"), { "--field", Package(), "Depends", "Recommends" });
    EXPECT_TRUE(QString::fromUtf8(wanted.Output).contains(QRegularExpression("\\bfonts-symbola\\b")))
        << wanted.Output.constData();

    const Ran lintian = RunProgram(QStringLiteral("lintian"), { "--tag-display-limit", "0", Package() }, {}, 300s);
    EXPECT_FALSE(
        QString::fromUtf8(lintian.Output).contains(QRegularExpression("^[EW]: ", QRegularExpression::MultilineOption)))
        << lintian.Output.constData();
    if (!lintian.Output.isEmpty())
        std::printf("lintian:\n%s", lintian.Output.constData());
}

// Debian's hardening, as hardening-check sees the installed program.
TEST_F(PackageTest, TheProgramIsHardened)
{
    const QString root = scratch.path() + QStringLiteral("/extracted");
    const Ran extract = RunProgram(QStringLiteral("dpkg-deb"), { "-x", Package(), root });
    ASSERT_EQ(extract.ExitCode, 0) << extract.Output.constData();
    const QString program = root + QStringLiteral("/usr/bin/tavrenk");
    const Ran check = RunProgram(QStringLiteral("hardening-check"), { program });
    std::printf("%s", check.Output.constData());

    QStringList features;
    for (const QString &line : QString::fromUtf8(check.Output).split(u'\n')) {
        const QRegularExpressionMatch match = QRegularExpression("^ (.+): (.+)$").match(line);
        if (!match.hasMatch())
            continue;
        const QString feature = match.captured(1);
        const QString result = match.captured(2);
        features << feature;
        if (!result.startsWith(QLatin1String("no")))
            continue;
        if (feature == QLatin1String("Control flow integrity")) {
            // CET is marked on a program only when every object linked into it is, and Debian 12's C library
            // start files are not (every program of the release reports "no" here). What the compiler can
            // give is there: the landing instructions at our functions.
            const Ran disassembly = RunProgram(QStringLiteral("objdump"), { "-d", "--no-show-raw-insn", program });
            EXPECT_GT(disassembly.Output.count("endbr64"), 1000) << "built without -fcf-protection";
            continue;
        }
        ADD_FAILURE() << feature.toStdString() << ": " << result.toStdString();
    }
    for (const char *feature : { "Position Independent Executable", "Stack protected", "Fortify Source functions",
                                 "Read-only relocations", "Immediate binding" })
        EXPECT_TRUE(features.contains(QLatin1String(feature))) << feature << "\n" << check.Output.constData();
}

}

int main(int argc, char **argv)
{
    // The checkers run in a home of their own, never the user's.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    for (const char *name : { "HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME" })
        setenv(name, QFile::encodeName(home.path() + QLatin1Char('/') + QLatin1String(name)).constData(), 1);
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
