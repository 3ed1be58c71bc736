/*
 * Tests the appearance tab of the preferences window: each control writes its setting, theme and
 * rail choices affect each other, the font popup and font dialog follow and restore the stored
 * font, selections made by code store nothing, and highlighting a row in an open popup previews it
 * until the popup closes. Most tests set settings first and then call Build, so the window reads
 * them. Cases are tables of named actions and checks, run in a loop on one window. Before each
 * action the fixture's versions and its count of theme-change notices are sampled, then compared
 * afterwards.
 */
#include "PrefsFixture.h"

#include "Services/PanelFont.h"
#include "Services/Settings.h"
#include "Services/TextNumbers.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/ColorWell.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Widgets/PreviewPopup.h"
#include "platform/UserDefaults.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QFontDialog>
#include <QFontInfo>
#include <QPushButton>
#include <QTest>

#include <functional>

namespace {

using AppearanceTab = PrefsFixture;

enum class Follow { BumpAndNotify, NotifyOnly };

// One row of the control table: a name for the trace, an action run against the fixture, and a
// check of the settings it should have written.
struct ControlCase
{
    const char *Name;
    std::function<void(AppearanceTab &)> Act;
    std::function<void()> Check;
    Follow Then = Follow::BumpAndNotify;
};

// Reads the raw stored string, or an empty one when the key is absent, so a test sees what was
// written rather than what a getter answers, which can be a previewed value.
QString Stored(const char *key)
{
    return UserDefaults::Standard().StringForKey(QString::fromLatin1(key)).value_or(QString());
}

// Four comma-separated floats within a QColor round trip of the expected ones.
void ExpectColorText(const QString &text, const RgbaColor &expected)
{
    // Each part is compared with a tolerance of one 8-bit step, so a colour that went through
    // QColor, such as alpha 40 read back as 40/255 ≈ 0.157, still matches.
    const QStringList parts = text.split(QLatin1Char(','));
    // A failed ASSERT returns from this void helper, so the loop below never indexes past a short
    // list.
    ASSERT_EQ(parts.size(), 4) << text.toStdString();
    const float want[] = { expected.R, expected.G, expected.B, expected.A };
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(TextNumbers::ParseFloat(parts[i]).value_or(-1), want[i], 1.0 / 255) << text.toStdString();
}

}

// Besides its own check, every action must move all versions and send at least one theme-change
// notice.
TEST_F(AppearanceTab, EachControlStoresItsPreference)
{
    const std::vector<ControlCase> cases {
        { "theme", [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.theme"), QStringLiteral("Dracula")); },
          [] { EXPECT_EQ(Settings::ThemeName(), "Dracula"); } },
        { "dark", [](AppearanceTab &t) { t.Click(t.Find<QCheckBox>("appearance.dark")); },
          [] {
              EXPECT_TRUE(Settings::CustomThemeIsDark());
              EXPECT_EQ(Settings::ThemeName(), "Custom");
          } },
        { "background well",
          [](AppearanceTab &t) {
              // Clicking a well opens the shared colour dialog; setting its colour stores the
              // value at once, with no accept.
              t.Click(t.Find<QPushButton>("appearance.themeBackground"));
              ColorWell::SharedDialog()->setCurrentColor(QColor(10, 20, 30, 40));
          },
          [] {
              // Here the alpha is given as a fraction, 40/255, to match QColor's alpha byte of 40.
              ExpectColorText(Stored("Panel.CustomThemeBackground"), RgbaColor::FromBytes(10, 20, 30, 40 / 255.0f));
          } },
        { "opacity",
          [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.opacity"), QStringLiteral("Medium")); },
          [] { EXPECT_EQ(Settings::PanelOpacity(), 80); } },
        { "font", [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.font"), QStringLiteral("Menlo 12")); },
          [] {
              EXPECT_EQ(Settings::PanelFontName(), "Menlo-Regular");
              EXPECT_EQ(Settings::PanelFontSize(), 12.0f);
          } },
        { "digit hints", [](AppearanceTab &t) { t.Click(t.Find<QCheckBox>("appearance.digitHints")); },
          [] { EXPECT_TRUE(Settings::ShowDigitHints()); } },
        { "columns",
          [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.columns"), QStringLiteral("Three")); },
          [] { EXPECT_EQ(Settings::SectionColumns(), 3); } },
        { "rail hidden", [](AppearanceTab &t) { t.Click(t.Find<QCheckBox>("appearance.showRail")); },
          [] { EXPECT_TRUE(Settings::RailHidden()); } },
        { "icon size",
          [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.iconSize"), QStringLiteral("Huge (56 px)")); },
          [] { EXPECT_EQ(Settings::RailIconSize(), 56); } },
        { "orientation",
          [](AppearanceTab &t) {
              t.Choose(t.Find<QComboBox>("appearance.orientation"), QStringLiteral("Vertical (left)"));
          },
          [] { EXPECT_FALSE(Settings::RailHorizontal()); } },
        { "rail style", [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.railStyle"), 5); },
          [] { EXPECT_FALSE(Settings::RailStyle().isEmpty()); } },
        { "rail picture", [](AppearanceTab &t) { t.Choose(t.Find<QComboBox>("appearance.railImage"), 3); },
          [] { EXPECT_FALSE(Settings::RailImageName().isEmpty()); } },
        { "gradient end well",
          [](AppearanceTab &t) {
              t.Click(t.Find<QPushButton>("appearance.gradientEnd"));
              ColorWell::SharedDialog()->setCurrentColor(QColor(200, 100, 0));
          },
          [] {
              ExpectColorText(Stored("Panel.CustomGradientEnd"), RgbaColor::FromBytes(200, 100, 0));
              EXPECT_EQ(Settings::RailStyle(), "Custom");
          } },
        { "flip", [](AppearanceTab &t) { t.Click(t.Find<QCheckBox>("appearance.flipGradient")); },
          [] { EXPECT_TRUE(Settings::RailGradientFlipped()); } },
    };
    // Starts the custom theme as light, so clicking the dark box turns it on.
    Settings::SetCustomThemeIsDark(false);
    Build();
    for (const ControlCase &c : cases) {
        SCOPED_TRACE(c.Name);
        // Both counters are sampled per case, so each case is judged only on its own effect.
        const Versions before = CurrentVersions();
        const int notices = themeChanges;
        c.Act(*this);
        c.Check();
        EXPECT_TRUE(AllMoved(before));
        // At least one notice, because one action may send more than one.
        EXPECT_GE(themeChanges, notices + 1);
    }
    // The last dialog shown came from the gradient-end well and equals the shared dialog, so the
    // wells reuse a single dialog.
    EXPECT_EQ(shownDialog, ColorWell::SharedDialog());
}

TEST_F(AppearanceTab, ThemeListAndCustomColours)
{
    Settings::SetThemeName(QStringLiteral("Custom"));
    {
        // The braces limit this first window's pointers, so nothing from it is used after the
        // second Build.
        Build();
        auto *theme = Find<QComboBox>("appearance.theme");
        // The catalogue themes followed by "Custom", which is the last row, at index 61.
        ASSERT_EQ(theme->count(), 62);
        EXPECT_EQ(theme->itemText(61), "Custom");
        EXPECT_EQ(theme->itemText(0), ThemeService::All().first().Name());
        EXPECT_EQ(theme->currentIndex(), 61);
    }
    // A name in another letter case is no catalogue name: the first item shows, nothing is written.
    Settings::SetThemeName(QStringLiteral("nord"));
    Build();
    auto *theme = Find<QComboBox>("appearance.theme");
    EXPECT_EQ(theme->currentIndex(), 0);
    EXPECT_EQ(Settings::ThemeName(), "nord");

    // Reset without rebuilding, so the accent change below must both switch the theme to Custom
    // and move the popup to it.
    Settings::SetThemeName(QStringLiteral("Nord"));
    Click(Find<QPushButton>("appearance.themeAccent"));
    ColorWell::SharedDialog()->setCurrentColor(QColor::fromRgbF(0.25f, 0.5f, 0.75f, 0.5f));
    EXPECT_EQ(Settings::ThemeName(), "Custom");
    EXPECT_EQ(theme->currentText(), "Custom");
    ExpectColorText(Stored("Panel.CustomThemeAccent"), { 0.25f, 0.5f, 0.75f, 0.5f });

    // Cancel brings back the colour the dialog opened with.
    const QString opened = Stored("Panel.CustomThemeAccent");
    Click(Find<QPushButton>("appearance.themeAccent"));
    ColorWell::SharedDialog()->setCurrentColor(QColor(1, 2, 3));
    // The colour was already stored when it was set; rejecting must write back the opening colour.
    ColorWell::SharedDialog()->reject();
    EXPECT_EQ(Stored("Panel.CustomThemeAccent"), opened);
}

TEST_F(AppearanceTab, RailStyleAndPictureInterplay)
{
    // A stored picture gives the style choices something to clear.
    Settings::SetRailImageName(QStringLiteral("Alps"));
    Build();
    auto *style = Find<QComboBox>("appearance.railStyle");
    auto *picture = Find<QComboBox>("appearance.railImage");
    EXPECT_EQ(picture->currentText(), "Alps");

    // The plain theme-colour style stores an empty style and also drops the picture, and the
    // picture popup falls back to "None".
    Choose(style, QStringLiteral("Theme color"));
    EXPECT_EQ(Settings::RailStyle(), "");
    EXPECT_EQ(Settings::RailImageName(), "");
    EXPECT_EQ(picture->currentText(), "None");

    // Row 2 is a gradient whose name is read back from the popup; a picture chosen after it leaves
    // the style untouched.
    Choose(style, 2);
    const QString gradient = style->currentText();
    Choose(picture, QStringLiteral("Alps"));
    EXPECT_EQ(Settings::RailStyle(), gradient);
    EXPECT_EQ(Settings::RailImageName(), "Alps");

    // Editing a gradient colour switches to the Custom style at row 1 and drops the picture,
    // leaving the picture popup at row 0.
    Click(Find<QPushButton>("appearance.gradientStart"));
    ColorWell::SharedDialog()->setCurrentColor(QColor(9, 9, 9));
    EXPECT_EQ(Settings::RailStyle(), "Custom");
    EXPECT_EQ(style->currentIndex(), 1);
    EXPECT_EQ(Settings::RailImageName(), "");
    EXPECT_EQ(picture->currentIndex(), 0);
}

// The preview of a style shows the rail without the stored picture; choosing that style from the open list ends
// the preview first, so the choice still finds the picture it must drop.
TEST_F(AppearanceTab, AStyleChosenFromItsPreviewDropsTheStoredPicture)
{
    Settings::SetRailImageName(QStringLiteral("Alps"));
    Build();
    auto *style = Find<QComboBox>("appearance.railStyle");
    // Highlighting a row in the open list previews it: the getters answer "Custom" and no picture,
    // while "Alps" is still stored.
    style->showPopup();
    style->view()->setCurrentIndex(style->model()->index(style->findText(QStringLiteral("Custom")), 0));
    ASSERT_TRUE(Settings::IsPreviewed(Settings::Key::RailStyle));
    EXPECT_EQ(Settings::RailStyle(), "Custom");
    EXPECT_EQ(Settings::RailImageName(), "");

    // Return picks the highlighted row, and afterwards neither key is previewed; Stored confirms
    // the picture was really cleared, not just hidden by a preview.
    QTest::keyClick(style->view(), Qt::Key_Return);
    EXPECT_FALSE(Settings::IsPreviewed(Settings::Key::RailStyle));
    EXPECT_FALSE(Settings::IsPreviewed(Settings::Key::RailImageName));
    EXPECT_EQ(Settings::RailStyle(), "Custom");
    EXPECT_EQ(Stored("Panel.RailImage"), "");
    EXPECT_EQ(Find<QComboBox>("appearance.railImage")->currentIndex(), 0);
}

TEST_F(AppearanceTab, IconSizeShowsStoredValuesNoRowCarriesAsTheFirstRow)
{
    {
        Build();
        // With nothing stored, the popup shows the 32 px row.
        EXPECT_EQ(Find<QComboBox>("appearance.iconSize")->currentText(), "Medium (32 px)");
    }
    // 30 matches no row; the popup shows its first row, yet the stored 30 is not overwritten.
    Settings::SetRailIconSize(30);
    Build();
    EXPECT_EQ(Find<QComboBox>("appearance.iconSize")->currentText(), "Tiny (20 px)");
    EXPECT_EQ(Settings::RailIconSize(), 30);
}

TEST_F(AppearanceTab, FontPopupFollowsTheStoredFont)
{
    Settings::SetPanelFontName(QStringLiteral("Menlo-Regular"));
    // 12.05 is close enough to 12 for the "Menlo 12" row to match, so no extra row is added and
    // the popup keeps seven rows.
    Settings::SetPanelFontSize(12.05f);
    {
        Build();
        auto *font = Find<QComboBox>("appearance.font");
        EXPECT_EQ(font->currentText(), "Menlo 12");
        EXPECT_EQ(font->count(), 7);
    }
    // 15 matches no row, so an eighth row, "Custom: " plus the font's description, is put first
    // and selected.
    Settings::SetPanelFontSize(15);
    Build();
    auto *font = Find<QComboBox>("appearance.font");
    EXPECT_EQ(font->count(), 8);
    EXPECT_EQ(font->currentIndex(), 0);
    EXPECT_EQ(font->currentText(), "Custom: " + PanelFont::Description());

    // Choosing the extra item changes nothing.
    auto before = CurrentVersions();
    // Choosing that extra row writes nothing and keeps the size at 15.
    Choose(font, 0);
    EXPECT_TRUE(NoneMoved(before));
    EXPECT_EQ(Settings::PanelFontSize(), 15.0f);

    // A listed choice clears the font name, removes the extra row and brings the count back to
    // seven.
    Choose(font, QStringLiteral("System 13"));
    EXPECT_EQ(Settings::PanelFontName(), "");
    EXPECT_EQ(Settings::PanelFontSize(), 13.0f);
    EXPECT_EQ(font->count(), 7);
    EXPECT_EQ(font->currentText(), "System 13");

    before = CurrentVersions();
    QFont large(QStringLiteral("DejaVu Sans Mono"));
    large.setPixelSize(30);
    // A 30 px font given to ChangeFont is stored as size 20, and since no row matches, the extra
    // row returns.
    prefs->ChangeFont(large);
    EXPECT_EQ(Settings::PanelFontSize(), 20.0f);
    EXPECT_EQ(font->count(), 8);
    EXPECT_TRUE(AllMoved(before));
}

TEST_F(AppearanceTab, AFaceChosenInTheFontDialogIsWhatThePanelUses)
{
    Build();
    Click(Find<QPushButton>("appearance.chooseFont"));
    auto *dialog = qobject_cast<QFontDialog *>(shownDialog.data());
    ASSERT_NE(dialog, nullptr);
    // The dialog opens at the current size, 13, the same as the "System 13" row.
    EXPECT_EQ(dialog->currentFont().pointSizeF(), 13.0);
    QFont serif(QStringLiteral("DejaVu Serif"));
    serif.setPointSizeF(16);
    // Changing the dialog's font stores it at once; the popup moves to row 0, the extra custom
    // row.
    dialog->setCurrentFont(serif);
    EXPECT_EQ(Settings::PanelFontSize(), 16.0f);
    EXPECT_EQ(QFontInfo(PanelFont::Of(16)).family(), "DejaVu Serif");
    EXPECT_EQ(Find<QComboBox>("appearance.font")->currentIndex(), 0);
}

namespace {

// Warnings Qt logs while the handler is installed.
QStringList g_warnings;

// Only warnings are kept while this handler is installed; every other message is dropped.
void KeepWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtWarningMsg)
        g_warnings << message;
}

// Selects the row showing `text` in one of the font dialog's lists, as a click does.
bool ChooseInList(QAbstractItemView *list, const QString &text)
{
    // Searches only column 0 and stops at the first exact match; it returns false when no row
    // shows the text, so the ASSERT callers report a missing entry.
    const QModelIndexList found
        = list->model()->match(list->model()->index(0, 0), Qt::DisplayRole, text, 1, Qt::MatchExactly);
    if (found.isEmpty())
        return false;
    list->setCurrentIndex(found.first());
    return true;
}

}

TEST_F(AppearanceTab, TheFontDialogStoresTheChosenFaceAndCancelRevertsIt)
{
    Settings::SetPanelFontName(QStringLiteral("DejaVuSansMono"));
    Settings::SetPanelFontSize(14);
    Build();
    g_warnings.clear();
    // Installed for the dialog's use and restored before the warnings are checked.
    const QtMessageHandler previous = qInstallMessageHandler(KeepWarnings);
    Click(Find<QPushButton>("appearance.chooseFont"));
    auto *dialog = qobject_cast<QFontDialog *>(shownDialog.data());
    ASSERT_NE(dialog, nullptr);
    // The family, style and size lists, in the dialog's order.
    const QList<QAbstractItemView *> lists = dialog->findChildren<QAbstractItemView *>();
    // At least three lists; the first three are taken as family, style and size.
    ASSERT_GE(lists.size(), 3);
    // A family that more than one foundry provides: Qt lists it with the foundry after its name.
    ASSERT_TRUE(ChooseInList(lists[0], QStringLiteral("P052 [urw]")));
    ASSERT_TRUE(ChooseInList(lists[1], QStringLiteral("Italic")));
    ASSERT_TRUE(ChooseInList(lists[2], QStringLiteral("16")));
    // Lets the dialog pass its pending changes on before the settings are read.
    QApplication::processEvents();

    // The face chosen, by the PostScript name fontconfig gives it, so the next start finds the same face.
    EXPECT_EQ(Settings::PanelFontName(), "P052-Italic");
    EXPECT_EQ(Settings::PanelFontSize(), 16.0f);
    const QFontInfo used(PanelFont::Of(16));
    EXPECT_TRUE(used.family().startsWith(QStringLiteral("P052"))) << used.family().toStdString();
    EXPECT_TRUE(used.italic());

    // Cancel puts back what was stored when the dialog opened, as the colour dialog's does.
    dialog->reject();
    QApplication::processEvents();
    EXPECT_EQ(Settings::PanelFontName(), "DejaVuSansMono");
    EXPECT_EQ(Settings::PanelFontSize(), 14.0f);
    EXPECT_EQ(Find<QComboBox>("appearance.font")->currentText(), "Custom: " + PanelFont::Description());

    // OK keeps the choice.
    Click(Find<QPushButton>("appearance.chooseFont"));
    // The same dialog object opens again, so the lists found earlier are still valid.
    ASSERT_TRUE(ChooseInList(lists[0], QStringLiteral("DejaVu Serif")));
    ASSERT_TRUE(ChooseInList(lists[1], QStringLiteral("Bold")));
    dialog->accept();
    QApplication::processEvents();
    EXPECT_EQ(Settings::PanelFontName(), "DejaVuSerif-Bold");
    qInstallMessageHandler(previous);
    // None of the kept warnings may mention a pixel size of zero or less.
    for (const QString &warning : g_warnings)
        EXPECT_FALSE(warning.contains(QStringLiteral("Pixel size <= 0"))) << warning.toStdString();
}

TEST_F(AppearanceTab, SelectionsMadeByCodeStoreNothing)
{
    Build();
    const PlistValue::Dict stored = UserDefaults::Standard().PersistentDomain();
    for (QComboBox *popup : Window()->findChildren<QComboBox *>())
        popup->setCurrentIndex(popup->count() - 1);
    EXPECT_TRUE(UserDefaults::Standard().PersistentDomain() == stored);
    EXPECT_EQ(triggerRestarts, 0);
}

namespace {

// One popup whose highlighted row is previewed. IsSet tells whether the preview is active, and
// Bumps tells whether previewing moves the versions; opacity does not.
struct PreviewCase
{
    const char *Popup;
    const char *Title;
    std::function<bool()> IsSet;
    bool Bumps = true;
};

}

TEST_F(AppearanceTab, HighlightingPreviewsAndClosingEndsThePreview)
{
    using Key = Settings::Key;
    const std::vector<PreviewCase> cases {
        // The getters answer the previewed value while it is set.
        { "appearance.opacity", "Strong",
          [] { return Settings::IsPreviewed(Key::PanelOpacity) && Settings::PanelOpacity() == 70; }, false },
        { "appearance.font", "Menlo 12",
          [] {
              return Settings::IsPreviewed(Key::PanelFontName) && Settings::PanelFontName() == "Menlo-Regular"
                  && Settings::PanelFontSize() == 12.0f;
          } },
        { "appearance.columns", "Two",
          [] { return Settings::IsPreviewed(Key::SectionColumns) && Settings::SectionColumns() == 2; } },
        { "appearance.iconSize", "Huge (56 px)",
          [] { return Settings::IsPreviewed(Key::RailIconSize) && Settings::RailIconSize() == 56; } },
        { "appearance.orientation", "Vertical (left)",
          [] { return Settings::IsPreviewed(Key::RailHorizontal) && !Settings::RailHorizontal(); } },
        { "appearance.railStyle", "Custom",
          [] { return Settings::IsPreviewed(Key::RailStyle) && Settings::RailStyle() == "Custom"; } },
        { "appearance.railImage", "Alps",
          [] { return Settings::IsPreviewed(Key::RailImageName) && Settings::RailImageName() == "Alps"; } },
        { "appearance.theme", "Dracula", [] { return ThemeService::Current().Name() == QStringLiteral("Dracula"); } },
    };
    Build();
    for (const PreviewCase &c : cases) {
        SCOPED_TRACE(c.Popup);
        auto *popup = Find<QComboBox>(c.Popup);
        // Opening highlights the current item, which previews it too; the counts start after that.
        popup->showPopup();
        Versions before = CurrentVersions();
        int notices = themeChanges;
        const int row = popup->findText(QString::fromUtf8(c.Title));
        popup->view()->setCurrentIndex(popup->model()->index(row, 0));
        EXPECT_TRUE(c.IsSet());
        EXPECT_EQ(AllMoved(before), c.Bumps);
        EXPECT_EQ(NoneMoved(before), !c.Bumps);
        // Each highlight sends exactly one theme-change notice.
        EXPECT_EQ(themeChanges, notices + 1);

        before = CurrentVersions();
        notices = themeChanges;
        // Closing ends the preview, moves the versions again when Bumps is set, and sends one more
        // notice.
        popup->hidePopup();
        EXPECT_FALSE(c.IsSet());
        EXPECT_EQ(AllMoved(before), c.Bumps);
        EXPECT_EQ(themeChanges, notices + 1);

        // A second close changes nothing.
        before = CurrentVersions();
        // A repeated close signal must move nothing and send no further notice.
        Q_EMIT qobject_cast<PreviewPopup *>(popup)->PopupHidden();
        EXPECT_TRUE(NoneMoved(before));
        EXPECT_EQ(themeChanges, notices + 1);
    }
    // A title no row carries changes nothing.
    const auto before = CurrentVersions();
    // "Opaque" names no opacity row here, so the highlight starts no preview and moves nothing.
    Q_EMIT Find<QComboBox>("appearance.opacity")->textHighlighted(QStringLiteral("Opaque"));
    EXPECT_FALSE(Settings::IsPreviewed(Settings::Key::PanelOpacity));
    EXPECT_TRUE(NoneMoved(before));
}
