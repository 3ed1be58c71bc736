/*
 * Checks how ThemeService resolves the current panel theme from Settings, how previews and
 * SetTheme signal changes, and how themes compare and hash. SetUp counts PanelData::Changed as
 * bumps and ThemeService::Changed as notices, and Counts() returns both and resets them. Stored
 * names are matched exactly, and any unknown name falls back to the first theme in All(). "Custom"
 * is rebuilt from the stored preferences on each call.
 */
#include "TempHome.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"

#include <QHash>

#include <gtest/gtest.h>

namespace {

class ThemeServiceTest : public TempHomeTest
{
protected:
    // Both connections use the fixture's receiver as context, so the lambdas stop firing when the
    // receiver is destroyed.
    void SetUp() override
    {
        QObject::connect(&PanelData::Shared(), &PanelData::Changed, &receiver, [this] { ++bumps; });
        QObject::connect(&ThemeService::Shared(), &ThemeService::Changed, &receiver, [this] { ++notices; });
    }

    // Bumps and notices since the last call.
    std::pair<int, int> Counts()
    {
        const std::pair<int, int> counts { bumps, notices };
        bumps = 0;
        notices = 0;
        return counts;
    }

    int bumps = 0;
    int notices = 0;
};

// The translucent white and black item backgrounds that the test expects from the dark Default
// theme and the light Paper theme.
const RgbaColor White7 { 1, 1, 1, 0.07f };
const RgbaColor Black6 { 0, 0, 0, 0.06f };

TEST_F(ThemeServiceTest, CurrentFollowsTheStoredName)
{
    const PanelTheme &first = ThemeService::All().front();
    {
        // With nothing stored, Current() is the first entry of All(). Its highlight is the system
        // accent at alpha 0.28.
        const PanelTheme current = ThemeService::Current();
        EXPECT_EQ(current, first);
        EXPECT_EQ(current.Highlight(), ThemeColor::SystemAccent(0.28f));
        EXPECT_EQ(current.ItemsBackground(), ThemeColor(White7));
    }

    // Names are case-sensitive and untrimmed: "nord", " Nord" and "" all fall back to "Default".
    const struct
    {
        const char *Stored;
        const char *Expected;
    } rows[] = {
        { "nord", "Default" }, { "Nord", "Nord" },    { " Nord", "Default" },
        { "Paper", "Paper" },  { "Nope", "Default" }, { "", "Default" },
    };
    for (const auto &row : rows) {
        Settings::SetThemeName(QString::fromUtf8(row.Stored));
        EXPECT_EQ(ThemeService::Current().Name(), QString::fromUtf8(row.Expected)) << '"' << row.Stored << '"';
    }

    Settings::SetThemeName(QStringLiteral("Paper"));
    EXPECT_FALSE(ThemeService::Current().IsDark());
    EXPECT_EQ(ThemeService::Current().ItemsBackground(), ThemeColor(Black6));
    // Changing the stored name and reading Current() emits neither signal.
    EXPECT_EQ(Counts(), std::make_pair(0, 0));
}

TEST_F(ThemeServiceTest, CustomIsBuiltAfreshFromThePreferences)
{
    Settings::SetThemeName(QStringLiteral("Custom"));
    Settings::SetCustomThemeIsDark(false);
    const RgbaColor background { 0.9f, 0.8f, 0.7f, 0.5f };
    Settings::SetColor(Settings::Key::CustomThemeBackground, background);
    // Every colour of the Custom theme comes from Settings, including the stored accent.
    const PanelTheme before = ThemeService::Current();
    EXPECT_EQ(before.Name(), QStringLiteral("Custom"));
    EXPECT_FALSE(before.IsDark());
    EXPECT_EQ(before.BackgroundTint(), ThemeColor(background));
    EXPECT_EQ(before.Accent(), ThemeColor(Settings::CustomThemeAccent()));

    const RgbaColor accent { 0.1f, 0.37f, 0.88f, 1.0f };
    // Changing a preference changes the next Current() with no other call, and the result is not
    // one of the built-in themes.
    Settings::SetColor(Settings::Key::CustomThemeAccent, accent);
    EXPECT_EQ(ThemeService::Current().Accent(), ThemeColor(accent));
    EXPECT_NE(ThemeService::Current(), before);
    EXPECT_FALSE(ThemeService::All().contains(ThemeService::Current()));
}

TEST_F(ThemeServiceTest, PreviewAndEndPreviewNotifyOnlyForAChange)
{
    // Neither an equal theme nor an unknown name counts as a preview.
    ThemeService::Preview(QStringLiteral("Default"));
    ThemeService::Preview(QStringLiteral("Nope"));
    ThemeService::Preview(QStringLiteral("default"));
    ThemeService::EndPreview();
    EXPECT_EQ(Counts(), std::make_pair(0, 0));

    // A real preview bumps PanelData once, advances the Clipboard section's version and notifies
    // once, but leaves the stored name as "Default".
    const int version = PanelData::VersionOf(PanelSectionKind::Clipboard);
    ThemeService::Preview(QStringLiteral("Dracula"));
    EXPECT_EQ(Counts(), std::make_pair(1, 1));
    EXPECT_NE(PanelData::VersionOf(PanelSectionKind::Clipboard), version);
    EXPECT_EQ(ThemeService::Current().Name(), QStringLiteral("Dracula"));
    EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Default"));

    // Previewing the theme that is already shown changes nothing, so it signals nothing.
    ThemeService::Preview(QStringLiteral("Dracula"));
    EXPECT_EQ(Counts(), std::make_pair(0, 0));

    // EndPreview signals only when it actually restores a different theme; a second EndPreview is
    // silent.
    ThemeService::EndPreview();
    EXPECT_EQ(Counts(), std::make_pair(1, 1));
    EXPECT_EQ(ThemeService::Current().Name(), QStringLiteral("Default"));
    ThemeService::EndPreview();
    EXPECT_EQ(Counts(), std::make_pair(0, 0));

    // "Custom" while "Custom" is current is equal by value, though built twice.
    Settings::SetThemeName(QStringLiteral("Custom"));
    ThemeService::Preview(QStringLiteral("Custom"));
    EXPECT_EQ(Counts(), std::make_pair(0, 0));
}

TEST_F(ThemeServiceTest, SetThemeAlwaysStoresAndNotifies)
{
    // Counts() here discards the signals from the preview.
    ThemeService::Preview(QStringLiteral("Nord"));
    Counts();
    // SetTheme during a preview signals even though Default is stored already, and it also ends
    // the preview, so the later EndPreview is silent.
    ThemeService::SetTheme(QStringLiteral("Default"));
    EXPECT_EQ(Counts(), std::make_pair(1, 1));
    EXPECT_EQ(ThemeService::Current().Name(), QStringLiteral("Default"));
    ThemeService::EndPreview();
    EXPECT_EQ(Counts(), std::make_pair(0, 0));

    ThemeService::SetTheme(QStringLiteral("Default"));
    EXPECT_EQ(Counts(), std::make_pair(1, 1));

    // An unknown name is stored as given and still signals once, while Current() falls back to the
    // first theme.
    ThemeService::SetTheme(QStringLiteral("Nope"));
    EXPECT_EQ(Counts(), std::make_pair(1, 1));
    EXPECT_EQ(Settings::ThemeName(), QStringLiteral("Nope"));
    EXPECT_EQ(ThemeService::Current(), ThemeService::All().front());

    // RaiseChanged emits only ThemeService's notice, with no PanelData bump.
    ThemeService::RaiseChanged();
    EXPECT_EQ(Counts(), std::make_pair(0, 1));
}

TEST_F(ThemeServiceTest, EqualThemesHashEqually)
{
    const PanelTheme nord = *ThemeService::Find(QStringLiteral("Nord"));
    // A theme rebuilt from the same name, darkness, tint and accent is equal and hashes equal, so
    // equality goes by value and not by identity.
    const PanelTheme copy(nord.Name(), nord.IsDark(), nord.BackgroundTint(), nord.Accent());
    EXPECT_EQ(copy, nord);
    EXPECT_EQ(qHash(copy), qHash(nord));

    const PanelTheme renamed(QStringLiteral("nord"), nord.IsDark(), nord.BackgroundTint(), nord.Accent());
    const PanelTheme lighter(nord.Name(), false, nord.BackgroundTint(), nord.Accent());
    const PanelTheme systemAccent(nord.Name(), nord.IsDark(), nord.BackgroundTint(), ThemeColor::SystemAccent());
    for (const PanelTheme &other : { renamed, lighter, systemAccent })
        EXPECT_NE(other, nord);

    // The system accent is symbolic: equal to itself at the same alpha, never to a fixed colour.
    EXPECT_EQ(ThemeColor::SystemAccent(0.28f), ThemeColor::SystemAccent().WithAlpha(0.28f));
    EXPECT_EQ(qHash(ThemeColor::SystemAccent(0.28f)), qHash(ThemeColor::SystemAccent().WithAlpha(0.28f)));
    EXPECT_NE(ThemeColor::SystemAccent(0.28f), ThemeColor::SystemAccent(1.0f));
    EXPECT_NE(ThemeColor::SystemAccent(0.0f), ThemeColor(RgbaColor { 0, 0, 0, 0 }));
    // -0.0 and 0.0 compare equal as floats, so they must also hash equal to keep QSet and QHash
    // consistent.
    EXPECT_EQ(qHash(ThemeColor(RgbaColor { -0.0f, 0, 0, 1 })), qHash(ThemeColor(RgbaColor { 0.0f, 0, 0, 1 })));

    QSet<PanelTheme> set;
    for (const PanelTheme &theme : ThemeService::All())
        set.insert(theme);
    // The copy equals Nord and so adds nothing; 61 is the number of distinct themes.
    set.insert(copy);
    EXPECT_EQ(set.size(), 61);
}

}
