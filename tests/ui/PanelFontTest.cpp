/*
 * Checks how PanelFont chooses a face and size from Settings, with previewed values taking
 * precedence over stored ones. It also checks how sizes are written for the default locale and how
 * font names resolve to installed faces or fall back to the system font. The fixture keeps the
 * default locale from its construction and restores it in TearDown, since several tests change it.
 */
#include "TempHome.h"

#include "Services/PanelFont.h"
#include "Services/Settings.h"
#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>

#include <gtest/gtest.h>

namespace {

class PanelFontTest : public TempHomeTest
{
protected:
    void TearDown() override { QLocale::setDefault(m_savedLocale); }

    QLocale m_savedLocale;
};

QString SystemFamily() { return QFontInfo(QFontDatabase::systemFont(QFontDatabase::GeneralFont)).family(); }

TEST_F(PanelFontTest, DescriptionNamesTheFontAndSize)
{
    // With nothing set, the base size is 13 and the system font is used.
    EXPECT_EQ(PanelFont::BaseSize(), 13.0f);
    EXPECT_EQ(PanelFont::Description(), QStringLiteral("System 13"));

    // An empty previewed name stands for the system font.
    Settings::SetPreview(Settings::Key::PanelFontName, QString());
    Settings::SetPreview(Settings::Key::PanelFontSize, 12.5f);
    EXPECT_EQ(PanelFont::Description(), QStringLiteral("System 12.5"));

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // Only the decimal separator follows the default locale; the size stays the same.
    EXPECT_EQ(PanelFont::Description(), QStringLiteral("System 12,5"));

    // A name written without spaces is shown with the installed face's family name.
    Settings::SetPreview(Settings::Key::PanelFontName, QStringLiteral("DejaVuSansMono"));
    Settings::SetPreview(Settings::Key::PanelFontSize, 13.0f);
    EXPECT_EQ(PanelFont::Description(), QStringLiteral("DejaVu Sans Mono 13"));
}

TEST_F(PanelFontTest, SizesFormatWithOneDecimalAtMost)
{
    const struct
    {
        float Size;
        const char *English;
        const char *German;
    } rows[] = {
        { 13.0f, "13", "13" },  { 12.5f, "12.5", "12,5" }, { 12.25f, "12.3", "12,3" }, { 12.75f, "12.8", "12,8" },
        { 10.04f, "10", "10" }, { 19.96f, "20", "20" },    { 40.0f, "40", "40" },
    };
    // Sizes are rounded to one decimal and a trailing zero is dropped, for example 12.25 gives
    // 12.3 and 19.96 gives 20.
    for (const auto &row : rows) {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        EXPECT_EQ(PanelFont::FormatSize(row.Size), QString::fromUtf8(row.English)) << row.Size;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(PanelFont::FormatSize(row.Size), QString::fromUtf8(row.German)) << row.Size;
    }
}

TEST_F(PanelFontTest, PreviewedValuesAreUsedAsTheyAre)
{
    Settings::SetPanelFontSize(40);
    // The stored size of 40 comes back as 20, while the same value set as a preview is used
    // unchanged.
    EXPECT_EQ(PanelFont::BaseSize(), 20.0f);
    Settings::SetPreview(Settings::Key::PanelFontSize, 40.0f);
    EXPECT_EQ(PanelFont::BaseSize(), 40.0f);

    Settings::SetPanelFontName(QStringLiteral("DejaVuSansMono"));
    EXPECT_EQ(QFontInfo(PanelFont::Of(13)).family(), QStringLiteral("DejaVu Sans Mono"));
    // The empty previewed name overrides the stored DejaVu name.
    Settings::SetPreview(Settings::Key::PanelFontName, QString());
    EXPECT_EQ(QFontInfo(PanelFont::Of(13)).family(), SystemFamily());
    EXPECT_TRUE(PanelFont::Description().startsWith(QStringLiteral("System ")));
}

TEST_F(PanelFontTest, NamesResolveToInstalledFaces)
{
    const struct
    {
        const char *Name;
        const char *Family; // nullptr: the system font
        bool Bold;
    } rows[] = {
        { "DejaVuSansMono", "DejaVu Sans Mono", false }, { "DejaVuSans-Bold", "DejaVu Sans", true },
        { "DejaVu Sans", "DejaVu Sans", false },         { "dejavusansmono", nullptr, false },
        { "NoSuchFont-Regular", nullptr, false },        { "AvenirNext-Regular", nullptr, false },
    };
    // A style suffix such as -Bold selects that weight, and a plain family name is accepted. A
    // lowercase run-together name and unknown names fall back to the system family, all at a pixel
    // size of 13.
    for (const auto &row : rows) {
        Settings::SetPanelFontName(QString::fromUtf8(row.Name));
        const QFont font = PanelFont::Of(13);
        const QFontInfo info(font);
        EXPECT_EQ(info.family(), row.Family ? QString::fromUtf8(row.Family) : SystemFamily()) << row.Name;
        EXPECT_EQ(info.bold(), row.Bold) << row.Name;
        EXPECT_EQ(font.pixelSize(), 13) << row.Name;
    }

    Settings::SetPanelFontName(QStringLiteral("NoSuchFont-Regular"));
    // For an unknown name, the description uses the system font's display name rather than
    // "System".
    const QString systemName = Fonts::DisplayName(QFontDatabase::systemFont(QFontDatabase::GeneralFont));
    EXPECT_FALSE(systemName.isEmpty());
    EXPECT_EQ(PanelFont::Description(), systemName + QStringLiteral(" 13"));

    // These names are not DejaVu faces, yet each must still resolve to a fixed-pitch font.
    for (const char *monospaced : { "Menlo-Regular", "SFMono-Regular" }) {
        Settings::SetPanelFontName(QString::fromUtf8(monospaced));
        EXPECT_TRUE(QFontInfo(PanelFont::Of(13)).fixedPitch()) << monospaced;
    }
}

TEST_F(PanelFontTest, WholeSizesArePixelsAndHalvesAreKept)
{
    EXPECT_EQ(PanelFont::Of(13).pixelSize(), 13);
    const QFont half = PanelFont::Of(12.5f);
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInchY();
    // A half size is stored as a point size, so converting back gives 12.5 pixels; at 96 dpi, for
    // example, the point size is 9.375.
    EXPECT_NEAR(half.pointSizeF() * dpi / 72.0, 12.5, 1e-6);
}

TEST_F(PanelFontTest, PostScriptNameRoundTrips)
{
    for (const char *name : { "DejaVuSansMono", "DejaVuSans-Bold", "DejaVuSerif" }) {
        const auto font = Fonts::WithName(QString::fromUtf8(name));
        // WithName gives an empty result for unknown or empty names, and PostScriptName gives the
        // same name back for a found face.
        ASSERT_TRUE(font) << name;
        EXPECT_EQ(Fonts::PostScriptName(*font), QString::fromUtf8(name));
    }
    EXPECT_FALSE(Fonts::WithName(QStringLiteral("NoSuchFont-Regular")));
    EXPECT_FALSE(Fonts::WithName(QString()));
}

}
