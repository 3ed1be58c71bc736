/*
 * Checks how rail gradient and picture presets are looked up by name. RailGradients::Resolve gives
 * a preset gradient, or the custom one made from two stored colors, and swaps its ends when the
 * flipped setting is on. RailImages::Find and PathFor map a picture name to its bundled .heic
 * file. Each test runs in the temporary home that TempHomeTest provides, so settings written in
 * one test do not reach another.
 */
#include "TempHome.h"

#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "platform/Bundle.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Adds nothing to TempHomeTest; it gives these tests a fresh home folder as their fixture.
class RailArtworkTest : public TempHomeTest
{
};

// Turns 0–255 channel values into the 0–1 floats that RgbaColor holds, with the 0.88 alpha that
// the preset rows expect as the default. For example, Bytes(255, 100, 50) gives about (1.0, 0.392,
// 0.196, 0.88).
RgbaColor Bytes(int red, int green, int blue, float alpha = 0.88f)
{
    return { float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, alpha };
}

TEST_F(RailArtworkTest, ResolveGivesTheGradientToDraw)
{
    const RgbaColor grapeStart = Bytes(106, 17, 203);
    const RgbaColor grapeEnd = Bytes(37, 117, 252);
    // The custom gradient's ends when nothing is stored under the custom color keys in the fresh
    // home.
    const RgbaColor customStart { 1.0f, 0.37f, 0.23f, 0.88f };
    const RgbaColor customEnd { 1.0f, 0.58f, 0.0f, 0.88f };
    const struct
    {
        const char *Style;
        bool Flipped;
        std::optional<RailGradient> Expected;
    } rows[] = {
        { "", false, std::nullopt },
        { "grape", false, std::nullopt },
        { "Grape ", false, std::nullopt },
        { "Alps", false, std::nullopt },
        { "Default", false, std::nullopt },
        { "", true, std::nullopt },
        { "Grape", false, RailGradient(QStringLiteral("Grape"), grapeStart, grapeEnd) },
        { "Grape", true, RailGradient(QStringLiteral("Grape"), grapeEnd, grapeStart) },
        { "Custom", false, RailGradient(QStringLiteral("Custom"), customStart, customEnd) },
        { "Custom", true, RailGradient(QStringLiteral("Custom"), customEnd, customStart) },
        { "Fire & Ice", false, RailGradient(QStringLiteral("Fire & Ice"), Bytes(255, 100, 50), Bytes(80, 160, 255)) },
    };
    // Names must match exactly. Lowercase, a trailing space, unknown names and the empty name
    // resolve to nothing, whether flipped or not. A flip only swaps the start and end colors.
    for (const auto &row : rows) {
        Settings::SetRailGradientFlipped(row.Flipped);
        EXPECT_EQ(RailGradients::Resolve(QString::fromUtf8(row.Style)), row.Expected)
            << '"' << row.Style << "\" flipped " << row.Flipped;
    }

    // With the flip reset, the unflipped Grape must equal the twenty-first entry of All(), which
    // pins its place in the preset list.
    Settings::SetRailGradientFlipped(false);
    EXPECT_EQ(RailGradients::Resolve(QStringLiteral("Grape")), RailGradients::All()[20]);
}

TEST_F(RailArtworkTest, CustomGradientKeepsItsOwnAlpha)
{
    const RgbaColor start { 0.2f, 0.4f, 0.6f, 0.5f };
    const RgbaColor end { 0.9f, 0.1f, 0.3f, 1.0f };
    // Stored custom colors come back unchanged, alpha included, rather than taking the presets'
    // 0.88. Resolving twice must give the same hash.
    Settings::SetColor(Settings::Key::CustomGradientStart, start);
    Settings::SetColor(Settings::Key::CustomGradientEnd, end);
    const auto custom = RailGradients::Resolve(QStringLiteral("Custom"));
    ASSERT_TRUE(custom);
    EXPECT_EQ(custom->Start(), start);
    EXPECT_EQ(custom->End(), end);
    EXPECT_EQ(qHash(*custom), qHash(*RailGradients::Resolve(QStringLiteral("Custom"))));
}

TEST_F(RailArtworkTest, PicturesAreFoundByExactName)
{
    const auto moonlit = RailImages::Find(QStringLiteral("Moonlit Sea"));
    ASSERT_TRUE(moonlit);
    EXPECT_EQ(moonlit->Resource(), QStringLiteral("rail-moonlit-sea"));
    EXPECT_FALSE(moonlit->Light());
    // Lookup is sensitive to case and spaces. Gradient names and bare resource names do not count
    // as picture names.
    for (const char *name : { "moonlit sea", "Moonlit Sea ", "", "Custom", "Grape", "rail-alps" })
        EXPECT_FALSE(RailImages::Find(QString::fromUtf8(name))) << '"' << name << '"';
    // The result equals, and hashes like, the nineteenth preset in All().
    EXPECT_EQ(qHash(*moonlit), qHash(RailImages::All()[18]));
    EXPECT_EQ(*moonlit, RailImages::All()[18]);
}

TEST_F(RailArtworkTest, EveryPictureHasItsFile)
{
    // Points the bundle at the source tree's resources, so every preset must have a .heic file
    // there, named after its resource.
    Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
    for (const RailImagePreset &preset : RailImages::All()) {
        const auto path = RailImages::PathFor(preset);
        ASSERT_TRUE(path) << preset.Name().toStdString();
        EXPECT_TRUE(path->endsWith(QStringLiteral("/") + preset.Resource() + QStringLiteral(".heic")));
        EXPECT_TRUE(QFileInfo(*path).isFile());
    }

    QTemporaryDir empty;
    ASSERT_TRUE(empty.isValid());
    Bundle::SetResourceFolderForTesting(empty.path());
    // With an empty resource folder PathFor gives nothing, so it checks that the file exists and
    // does not only build the path.
    EXPECT_FALSE(RailImages::PathFor(RailImages::All().front()));

    // A folder in the file's place is not a picture.
    ASSERT_TRUE(QDir(empty.path()).mkpath(QStringLiteral("rail/rail-alps.heic")));
    // With a directory at rail/rail-alps.heic, PathFor still gives nothing for the first preset,
    // because only a regular file counts.
    EXPECT_FALSE(RailImages::PathFor(RailImages::All().front()));
}

TEST_F(RailArtworkTest, StoredTextNeverBecomesAPath)
{
    Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
    // A stored image name shaped like a relative path is matched only against preset names, so
    // Find gives nothing.
    Settings::SetRailImageName(QStringLiteral("../../etc/passwd"));
    EXPECT_FALSE(RailImages::Find(Settings::RailImageName()));
}

}
