/*
 * Tests that IconCache reuses a path's icon until the path turns from missing to folder to file,
 * or its modification time moves, and that a change of icon theme name drops every answer,
 * theme-only ones included. Each check counts provider calls through a lambda that notes whether
 * it ran.
 */
#include "TempHome.h"

#include "platform/IconCache.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileDevice>

#include <gtest/gtest.h>

#include <functional>

namespace {

class IconCacheTest : public TempHomeTest
{
public:
    QString Path() const { return home.Home() + QStringLiteral("/target"); }

    // Asks the cache for the path and says whether the provider had to answer.
    bool Asked()
    {
        bool asked = false;
        cache.ForPath(Path(), [&] {
            asked = true;
            return QIcon();
        });
        return asked;
    }

    static void WriteFile(const QString &path, const QByteArray &bytes)
    {
        QFile file(path);
        // ASSERT_TRUE here returns only from this helper, so a failed open is reported but the
        // calling step still goes on.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    IconCache cache;
};

TEST_F(IconCacheTest, AsksTheProviderAgainOnlyWhenThePathsKindOrTimeChanges)
{
    struct Step
    {
        const char *what;
        std::function<void(IconCacheTest &)> change;
        bool asked;
    };
    // The steps run in order, and each depends on the disk state the earlier ones left; `asked`
    // says whether the provider must be called after that step's change.
    const Step steps[] = {
        { "missing, first question", [](IconCacheTest &) {}, true },
        { "missing, again", [](IconCacheTest &) {}, false },
        { "now a folder", [](IconCacheTest &t) { ASSERT_TRUE(QDir().mkpath(t.Path())); }, true },
        { "a folder, again", [](IconCacheTest &) {}, false },
        { "now a file",
          [](IconCacheTest &t) {
              ASSERT_TRUE(QDir(t.Path()).removeRecursively());
              WriteFile(t.Path(), "one");
          },
          true },
        { "the file, again", [](IconCacheTest &) {}, false },
        { "the file rewritten later",
          [](IconCacheTest &t) {
              QFile file(t.Path());
              ASSERT_TRUE(file.open(QIODevice::ReadWrite));
              // The content stays the same and only the modification time moves, a full minute
              // ahead so it differs from the recorded time whatever the filesystem's time
              // resolution.
              ASSERT_TRUE(
                  file.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
          },
          true },
        { "gone again", [](IconCacheTest &t) { ASSERT_TRUE(QFile::remove(t.Path())); }, true },
    };
    for (const Step &step : steps) {
        step.change(*this);
        // The step's description names the failing row in the test output.
        EXPECT_EQ(Asked(), step.asked) << step.what;
    }
}

TEST_F(IconCacheTest, AThemeChangeDropsEveryAnswer)
{
    int folderQuestions = 0;
    const auto folder = [&] {
        ++folderQuestions;
        return QIcon();
    };
    EXPECT_TRUE(Asked());
    cache.ForThemeOnly(QStringLiteral("folder"), folder);
    EXPECT_FALSE(Asked());
    cache.ForThemeOnly(QStringLiteral("folder"), folder);
    EXPECT_EQ(folderQuestions, 1);

    const QString before = QIcon::themeName();
    // EXPECT checks do not abort the test, so the theme name is always set back at the end for
    // later tests.
    QIcon::setThemeName(before + QStringLiteral("-other"));
    EXPECT_TRUE(Asked());
    cache.ForThemeOnly(QStringLiteral("folder"), folder);
    EXPECT_EQ(folderQuestions, 2);
    QIcon::setThemeName(before);
}

}
