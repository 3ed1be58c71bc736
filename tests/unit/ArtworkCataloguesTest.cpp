/*
 * Checks the built-in catalogues of panel themes, rail gradients and rail pictures: their counts,
 * order, unique names and a sample of their colours. Bytes turns 0 to 255 channel values into the
 * float RgbaColor the catalogues use, so expected colours can be written as byte triples.
 * ThemeNamed looks a theme up by name for the colour rows.
 */
#include "TempHome.h"

#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/ThemeService.h"

#include <QSet>

#include <gtest/gtest.h>

#include <set>

namespace {

class ArtworkCataloguesTest : public TempHomeTest
{
};

// Divides each channel by 255 and passes alpha through: Bytes(255, 120, 100, 0.88f) gives about
// {1.0, 0.4706, 0.3922, 0.88}.
RgbaColor Bytes(int red, int green, int blue, float alpha)
{
    return { float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, alpha };
}

const PanelTheme &ThemeNamed(const char *name)
{
    for (const PanelTheme &theme : ThemeService::All()) {
        if (theme.Name() == QLatin1String(name))
            return theme;
    }
    ADD_FAILURE() << "no theme " << name;
    // After recording the failure it still returns a real theme, so the caller's checks run and
    // report mismatches instead of reading a bad reference.
    return ThemeService::All().front();
}

TEST_F(ArtworkCataloguesTest, ThemesKeepTheirOrderAndShape)
{
    const QList<PanelTheme> &all = ThemeService::All();
    // 61 themes with 61 distinct names, none of them called Custom.
    ASSERT_EQ(all.size(), 61);

    QSet<QString> names;
    for (const PanelTheme &theme : all)
        names.insert(theme.Name());
    EXPECT_EQ(names.size(), 61);
    EXPECT_FALSE(names.contains(QStringLiteral("Custom")));

    const PanelTheme &first = all.front();
    EXPECT_EQ(first.Name(), QStringLiteral("Default"));
    // Default alone is checked to use a transparent tint and the system accent at full alpha.
    EXPECT_TRUE(first.IsDark());
    EXPECT_EQ(first.BackgroundTint(), ThemeColor(RgbaColor { 0, 0, 0, 0 }));
    EXPECT_EQ(first.Accent(), ThemeColor::SystemAccent(1.0f));

    EXPECT_EQ(all[59].Name(), QStringLiteral("TavrenkOrange"));
    // Index 0 (Default) and index 59 (TavrenkOrange) sit outside the alphabetical run; every other
    // name must sort strictly after the one before it, case-sensitively.
    for (int i = 2; i <= 60; ++i) {
        if (i == 59)
            continue;
        // Skipping 59 means index 60 is compared with 58, e.g. all[58] < all[60], so TavrenkOrange
        // alone is exempt.
        const int previous = i == 60 ? 58 : i - 1;
        EXPECT_LT(all[previous].Name().compare(all[i].Name(), Qt::CaseSensitive), 0)
            << all[previous].Name().toStdString() << " before " << all[i].Name().toStdString();
    }
}

TEST_F(ArtworkCataloguesTest, ThemeColoursComeFromBytes)
{
    int light = 0;
    // Every theme after Default uses one of these five tint alphas and a fully opaque accent, and
    // none follows the system accent.
    const std::set<float> tintAlphas { 0.35f, 0.4f, 0.45f, 0.5f, 0.55f };
    for (qsizetype i = 1; i < ThemeService::All().size(); ++i) {
        const PanelTheme &theme = ThemeService::All()[i];
        light += theme.IsDark() ? 0 : 1;
        EXPECT_FALSE(theme.BackgroundTint().IsSystemAccent());
        EXPECT_FALSE(theme.Accent().IsSystemAccent());
        EXPECT_TRUE(tintAlphas.count(theme.BackgroundTint().Alpha())) << theme.Name().toStdString();
        EXPECT_EQ(theme.Accent().Alpha(), 1.0f) << theme.Name().toStdString();
    }
    // 15 of the 60 themes after Default are light.
    EXPECT_EQ(light, 15);

    const struct
    {
        const char *Name;
        bool IsDark;
        RgbaColor Tint, Accent;
    } rows[] = {
        { "GitHub Light", false, Bytes(255, 255, 255, 0.4f), Bytes(3, 102, 214, 1.0f) },
        { "Midnight", true, Bytes(0, 0, 0, 0.35f), Bytes(180, 180, 180, 1.0f) },
        { "Sunset", true, Bytes(45, 27, 0, 0.5f), Bytes(255, 140, 40, 1.0f) },
        { "Almond", false, Bytes(245, 235, 220, 0.5f), Bytes(150, 100, 60, 1.0f) },
        { "Gruvbox Light", false, Bytes(251, 241, 199, 0.45f), Bytes(215, 153, 33, 1.0f) },
        { "TavrenkOrange", true, Bytes(37, 47, 63, 0.55f), Bytes(244, 145, 76, 1.0f) },
    };
    // Compares each sampled theme's darkness, tint and accent exactly against the byte-built
    // colours.
    for (const auto &row : rows) {
        const PanelTheme &theme = ThemeNamed(row.Name);
        EXPECT_EQ(theme.IsDark(), row.IsDark) << row.Name;
        EXPECT_EQ(theme.BackgroundTint().Rgba(), row.Tint) << row.Name;
        EXPECT_EQ(theme.Accent().Rgba(), row.Accent) << row.Name;
    }
}

TEST_F(ArtworkCataloguesTest, GradientsAreFiftyAtAlphaPointEightyEight)
{
    const QList<RailGradient> &all = RailGradients::All();
    // 50 gradients from Amber Dusk to Wintergreen, both ends of each at alpha 0.88, with unique
    // names and neither Custom nor Default among them.
    ASSERT_EQ(all.size(), 50);
    EXPECT_EQ(all.front().Name(), QStringLiteral("Amber Dusk"));
    EXPECT_EQ(all.back().Name(), QStringLiteral("Wintergreen"));
    QSet<QString> names;
    for (const RailGradient &gradient : all) {
        names.insert(gradient.Name());
        EXPECT_EQ(gradient.Start().A, 0.88f) << gradient.Name().toStdString();
        EXPECT_EQ(gradient.End().A, 0.88f) << gradient.Name().toStdString();
    }
    EXPECT_EQ(names.size(), 50);
    for (const char *absent : { "Custom", "Default" })
        EXPECT_FALSE(names.contains(QLatin1String(absent))) << absent;

    // Find can come back empty, so it is asserted before its colours are read.
    const auto coral = RailGradients::Find(QStringLiteral("Coral Reef"));
    ASSERT_TRUE(coral);
    EXPECT_EQ(coral->Start(), Bytes(255, 120, 100, 0.88f));
    EXPECT_EQ(coral->End(), Bytes(0, 150, 170, 0.88f));
    const auto fireAndIce = RailGradients::Find(QStringLiteral("Fire & Ice"));
    ASSERT_TRUE(fireAndIce);
    EXPECT_EQ(fireAndIce->End(), Bytes(80, 160, 255, 0.88f));
}

TEST_F(ArtworkCataloguesTest, PicturesNameTheirResources)
{
    const QList<RailImagePreset> &all = RailImages::All();
    // Each of the 30 pictures names its resource as rail- followed by the lowercased name with
    // spaces turned to hyphens: Ocean gives rail-ocean.
    ASSERT_EQ(all.size(), 30);
    int light = 0;
    for (const RailImagePreset &preset : all) {
        light += preset.Light() ? 1 : 0;
        EXPECT_EQ(preset.Resource(),
                  QStringLiteral("rail-") + preset.Name().toLower().replace(QLatin1Char(' '), QLatin1Char('-')));
        EXPECT_NE(preset.Name(), QStringLiteral("Custom"));
    }
    // 14 of the 30 pictures are light.
    EXPECT_EQ(light, 14);
    for (const char *dark : { "Savanna", "Snowfall", "Dunes", "Canyon" })
        EXPECT_FALSE(RailImages::Find(QLatin1String(dark))->Light()) << dark;
    for (const char *bright : { "Ocean", "Tropics", "Desert" })
        EXPECT_TRUE(RailImages::Find(QLatin1String(bright))->Light()) << bright;
}

}
