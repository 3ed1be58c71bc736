/*
 * Builds the Appearance tab as absolutely placed rows of labels, pop-ups, colour wells and
 * checkboxes. Each control reads Settings when built and writes back when the user acts. Each
 * pop-up gets hover previews through the injected attach function, if one was given. Touching a
 * custom colour switches the theme or rail style to Custom, and setting a rail style drops any
 * rail picture. SyncFontPopup keeps the font pop-up in step with the stored font. A reused
 * non-modal font dialog applies fonts live and restores the opening font on Cancel.
 */
#include "UI/Preferences/AppearanceTab.h"

#include "Services/PanelFont.h"
#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/ColorWell.h"
#include "UI/Preferences/HoverPreviewCheckbox.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Preferences/PreviewOperations.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"
#include "platform/Fonts.h"

#include <QCheckBox>
#include <QFontDialog>

#include <cmath>

namespace {

using Options = PreferencesOptions;

// Gives the position of name in names, or 0, the first item, when the name is absent.
int IndexOfName(const QStringList &names, const QString &name)
{
    const qsizetype index = names.indexOf(name);
    return index < 0 ? 0 : static_cast<int>(index);
}

}

AppearanceTab::AppearanceTab(PreferencesSeams seams, AttachPreviewFunction attachPreview, QWidget *parent)
    : FlippedView(parent)
    , m_seams(std::move(seams))
    , m_attachPreview(std::move(attachPreview))
{
    // The Build steps run in top-to-bottom order. Widgets join the focus chain in creation order,
    // so keyboard focus moves down the tab in the same order.
    BuildTheme();
    BuildTransparency();
    BuildFont();
    BuildNumberShortcuts();
    BuildSectionColumns();
    BuildFavoritesRail();
}

StaticLabel *AppearanceTab::Label(const QString &name, const QString &text, int x, int y, int width)
{
    // The object name is the key by which the widget can be found, for example with findChild.
    StaticLabel *label = PreferencesControls::FieldLabel(this, text, x, y, width);
    label->setObjectName(name);
    return label;
}

PreviewPopup *AppearanceTab::Popup(const QString &name, const QStringList &titles, int y)
{
    PreviewPopup *popup = PreferencesControls::MakePopup(this, titles, y);
    popup->setObjectName(name);
    return popup;
}

ColorWell *AppearanceTab::Well(const QString &name, const QString &tooltip, const RgbaColor &color, int x, int y)
{
    auto *well = new ColorWell(color, this);
    well->setObjectName(name);
    well->setToolTip(tooltip);
    // A swatch shows no text: it is named by what it colours, as its tooltip says.
    well->setAccessibleName(tooltip);
    well->setGeometry(x, y, 44, 26);
    // The well opens its colour dialog through the same ShowDialog seam the font dialog uses, so a
    // caller can take over how dialogs are shown.
    well->ShowDialog = m_seams.ShowDialog;
    return well;
}

void AppearanceTab::AttachPreview(PreviewPopup *popup, std::function<void(const QString &)> preview,
                                  std::function<void()> endPreview)
{
    // With no attach function, the pop-up still works but has no hover previews.
    if (m_attachPreview)
        m_attachPreview(popup, std::move(preview), std::move(endPreview));
}

void AppearanceTab::BuildTheme()
{
    // Theme names follow ThemeService's order, with Custom appended last; applyCustomTheme relies
    // on Custom being the final index.
    QStringList themeNames;
    for (const PanelTheme &theme : ThemeService::All())
        themeNames << theme.Name();
    themeNames << QStringLiteral("Custom");
    StaticLabel *label = Label(QStringLiteral("appearance.themeLabel"), QStringLiteral("Theme"), 20, 20, 150);
    PreviewPopup *theme = Popup(QStringLiteral("appearance.theme"), themeNames, 16);
    label->setBuddy(theme);
    // Selects the current theme by name; a name not in the list selects the first theme.
    theme->setCurrentIndex(IndexOfName(themeNames, ThemeService::Current().Name()));
    AttachPreview(
        theme, [](const QString &name) { ThemeService::Preview(name); }, [] { ThemeService::EndPreview(); });
    // activated fires only on a user's choice, not on setCurrentIndex, so the selections made in
    // code never write the theme back.
    connect(theme, &QComboBox::activated, this, [themeNames](int index) {
        // SetTheme ends the preview, stores, bumps and notifies itself.
        if (index >= 0 && index < themeNames.size())
            ThemeService::SetTheme(themeNames[index]);
    });
    // Touching any custom-theme colour switches the panel to the custom theme.
    const auto applyCustomTheme = [theme, themeNames] {
        // The theme switch reads nothing from the pop-up, so updating the selection afterwards is
        // only for display.
        ThemeService::SetTheme(QStringLiteral("Custom"));
        // Custom is the last entry, so size − 1 selects it. setCurrentIndex emits no activated, so
        // the theme handler does not run again.
        theme->setCurrentIndex(static_cast<int>(themeNames.size()) - 1);
    };

    Label(QStringLiteral("appearance.customColorsLabel"), QStringLiteral("Custom theme colors"), 20, 56, 150);
    ColorWell *background = Well(QStringLiteral("appearance.themeBackground"), QStringLiteral("Background tint"),
                                 Settings::CustomThemeBackground(), 170, 48);
    background->Changed = [applyCustomTheme](const RgbaColor &color) {
        // The colour is stored before the switch, so the custom theme is applied with the new
        // value already in Settings.
        Settings::SetColor(Settings::Key::CustomThemeBackground, color);
        applyCustomTheme();
    };
    ColorWell *accent = Well(QStringLiteral("appearance.themeAccent"), QStringLiteral("Accent"),
                             Settings::CustomThemeAccent(), 222, 48);
    accent->Changed = [applyCustomTheme](const RgbaColor &color) {
        Settings::SetColor(Settings::Key::CustomThemeAccent, color);
        applyCustomTheme();
    };
    // Clicking Dark also switches to the custom theme, even while a built-in theme is active.
    QCheckBox *dark = PreferencesControls::MakeCheckbox(this, QStringLiteral("appearance.dark"), QStringLiteral("Dark"),
                                                        278, 52, 70, Settings::CustomThemeIsDark());
    connect(dark, &QCheckBox::clicked, this, [applyCustomTheme](bool on) {
        Settings::SetCustomThemeIsDark(on);
        applyCustomTheme();
    });
}

void AppearanceTab::BuildTransparency()
{
    StaticLabel *label = Label(QStringLiteral("appearance.opacityLabel"), QStringLiteral("Transparency"), 20, 90, 150);
    PreviewPopup *opacity
        = Popup(QStringLiteral("appearance.opacity"), Options::TitlesOf(Options::OpacityOptions()), 86);
    label->setBuddy(opacity);
    opacity->setCurrentIndex(Options::IndexOfValue(Options::OpacityOptions(), Settings::PanelOpacity()));
    AttachPreview(opacity, PreviewOperations::PreviewOpacity, PreviewOperations::EndOpacityPreview);
    // The handler receives the chosen option and stores its Value as the panel opacity.
    PreferencesControls::OnChoice(opacity, Options::OpacityOptions(),
                                  [](const auto &option) { Settings::SetPanelOpacity(option.Value); });
}

void AppearanceTab::BuildFont()
{
    StaticLabel *label = Label(QStringLiteral("appearance.fontLabel"), QStringLiteral("Font"), 20, 122, 150);
    // Kept as a member because SyncFontPopup inserts and removes its leading Custom item whenever
    // the stored font changes.
    m_fontPopup = Popup(QStringLiteral("appearance.font"), Options::TitlesOf(Options::FontOptions()), 118);
    label->setBuddy(m_fontPopup);
    SyncFontPopup();
    AttachPreview(m_fontPopup, PreviewOperations::PreviewFont, PreviewOperations::EndFontPreview);
    connect(m_fontPopup, &QComboBox::activated, this, [this](int selected) {
        // The extra first item names the current font; choosing it changes nothing.
        const int index = selected - m_customFontItemShown;
        if (index < 0 || index >= Options::FontOptions().size())
            return;
        const auto &option = Options::FontOptions()[index];
        // The name and size writes share one ChangeGroup, scoped to this handler.
        const Settings::ChangeGroup group;
        Settings::SetPanelFontName(option.FontName);
        Settings::SetPanelFontSize(option.Size);
        // The chosen option now matches the stored font, so the resync removes any Custom item and
        // selects that option.
        SyncFontPopup();
    });
    RoundedButton *choose = PreferencesControls::MakeButton(this, QStringLiteral("Choose…"), 308, 118, 90, 24);
    choose->setObjectName(QStringLiteral("appearance.chooseFont"));
    connect(choose, &QPushButton::clicked, this, &AppearanceTab::OpenFontPanel);
}

void AppearanceTab::BuildNumberShortcuts()
{
    // Hovering previews the digit hints through Entered and Exited; only a click stores the
    // setting.
    auto *digitHints = new HoverPreviewCheckbox(QStringLiteral("Show number shortcuts on rows"), this);
    digitHints->setObjectName(QStringLiteral("appearance.digitHints"));
    digitHints->setFont(WindowFonts::Small());
    digitHints->setGeometry(170, 152, 280, 20);
    digitHints->setToolTip(QStringLiteral("Press 1–9 to activate items in an expanded section."));
    digitHints->setChecked(Settings::ShowDigitHints());
    digitHints->Entered = PreviewOperations::PreviewDigitHints;
    digitHints->Exited = PreviewOperations::EndDigitHintsPreview;
    // clicked is emitted only for the user's clicks, not for setChecked, so the initial state
    // writes nothing.
    connect(digitHints, &QCheckBox::clicked, this, [](bool on) { Settings::SetShowDigitHints(on); });
}

void AppearanceTab::BuildSectionColumns()
{
    StaticLabel *label
        = Label(QStringLiteral("appearance.columnsLabel"), QStringLiteral("Section columns"), 20, 180, 150);
    PreviewPopup *columns
        = Popup(QStringLiteral("appearance.columns"), Options::TitlesOf(Options::ColumnOptions()), 176);
    label->setBuddy(columns);
    columns->setCurrentIndex(Options::IndexOfValue(Options::ColumnOptions(), Settings::SectionColumns()));
    AttachPreview(columns, PreviewOperations::PreviewColumns, PreviewOperations::EndColumnsPreview);
    PreferencesControls::OnChoice(columns, Options::ColumnOptions(),
                                  [](const auto &option) { Settings::SetSectionColumns(option.Value); });
}

void AppearanceTab::BuildFavoritesRail()
{
    // Favorites rail.
    PreferencesControls::SectionLabel(this, QStringLiteral("Favorites rail"), 216)
        ->setObjectName(QStringLiteral("appearance.heading.rail"));
    QCheckBox *showRail = PreferencesControls::MakeCheckbox(this, QStringLiteral("appearance.showRail"),
                                                            QStringLiteral("Show favorites rail"), 20, 242, 280,
                                                            !Settings::RailHidden());
    // The checkbox shows the inverse of the stored RailHidden flag and writes the inverse back.
    connect(showRail, &QCheckBox::clicked, this, [](bool on) { Settings::SetRailHidden(!on); });

    StaticLabel *iconSizeLabel
        = Label(QStringLiteral("appearance.iconSizeLabel"), QStringLiteral("Icon size"), 20, 274, 150);
    PreviewPopup *iconSize
        = Popup(QStringLiteral("appearance.iconSize"), Options::TitlesOf(Options::RailIconSizeOptions()), 270);
    iconSizeLabel->setBuddy(iconSize);
    iconSize->setCurrentIndex(Options::IndexOfValue(Options::RailIconSizeOptions(), Settings::RailIconSize()));
    AttachPreview(iconSize, PreviewOperations::PreviewIconSize, PreviewOperations::EndIconSizePreview);
    PreferencesControls::OnChoice(iconSize, Options::RailIconSizeOptions(),
                                  [](const auto &option) { Settings::SetRailIconSize(option.Value); });

    StaticLabel *orientationLabel
        = Label(QStringLiteral("appearance.orientationLabel"), QStringLiteral("Orientation"), 20, 306, 150);
    PreviewPopup *orientation
        = Popup(QStringLiteral("appearance.orientation"), Options::TitlesOf(Options::RailOrientationOptions()), 302);
    orientationLabel->setBuddy(orientation);
    // The first selection assumes the orientation options list vertical first and horizontal
    // second, since the stored flag is a boolean.
    orientation->setCurrentIndex(Settings::RailHorizontal() ? 1 : 0);
    AttachPreview(orientation, PreviewOperations::PreviewOrientation, PreviewOperations::EndOrientationPreview);
    PreferencesControls::OnChoice(orientation, Options::RailOrientationOptions(),
                                  [](const auto &option) { Settings::SetRailHorizontal(option.Value); });

    // Theme color and Custom take indices 0 and 1, ahead of the gradient presets. Index 0 is
    // stored as an empty style, and applyCustomGradient relies on Custom being index 1.
    QStringList styleNames { QStringLiteral("Theme color"), QStringLiteral("Custom") };
    for (const RailGradient &gradient : RailGradients::All())
        styleNames << gradient.Name();
    StaticLabel *railStyleLabel
        = Label(QStringLiteral("appearance.railStyleLabel"), QStringLiteral("Background"), 20, 338, 150);
    PreviewPopup *railStyle = Popup(QStringLiteral("appearance.railStyle"), styleNames, 334);
    railStyleLabel->setBuddy(railStyle);
    const QString storedStyle = Settings::RailStyle();
    // An empty stored style means Theme color at index 0; a name not in the list also falls back
    // to 0.
    railStyle->setCurrentIndex(storedStyle.isEmpty() ? 0 : IndexOfName(styleNames, storedStyle));
    AttachPreview(railStyle, PreviewOperations::PreviewRail, PreviewOperations::EndRailPreview);

    // None at index 0 stands for no picture and is stored as an empty name.
    QStringList pictureNames { QStringLiteral("None") };
    for (const RailImagePreset &picture : RailImages::All())
        pictureNames << picture.Name();
    StaticLabel *railImageLabel
        = Label(QStringLiteral("appearance.railImageLabel"), QStringLiteral("Background image"), 20, 370, 150);
    PreviewPopup *railImage = Popup(QStringLiteral("appearance.railImage"), pictureNames, 366);
    railImageLabel->setBuddy(railImage);
    const QString storedPicture = Settings::RailImageName();
    railImage->setCurrentIndex(storedPicture.isEmpty() ? 0 : IndexOfName(pictureNames, storedPicture));
    AttachPreview(railImage, PreviewOperations::PreviewRailImage, PreviewOperations::EndRailImagePreview);
    connect(railImage, &QComboBox::activated, this, [pictureNames](int index) {
        if (index < 0 || index >= pictureNames.size())
            return;
        // The rail style stays as it is.
        Settings::SetRailImageName(index == 0 ? QString() : pictureNames[index]);
    });

    // A style replaces a rail picture: the picture is dropped whenever the style is set.
    const auto dropPicture = [railImage] {
        // With no picture stored it returns at once, so setting a style writes nothing more.
        if (Settings::RailImageName().isEmpty())
            return;
        Settings::SetRailImageName(QString());
        // Resets the picture pop-up to None. setCurrentIndex emits no activated, so the picture
        // handler does not run.
        railImage->setCurrentIndex(0);
    };
    connect(railStyle, &QComboBox::activated, this, [styleNames, dropPicture](int index) {
        if (index < 0 || index >= styleNames.size())
            return;
        // The style write and any picture drop fall within one ChangeGroup.
        const Settings::ChangeGroup group;
        Settings::SetRailStyle(index == 0 ? QString() : styleNames[index]);
        dropPicture();
    });
    // The gradient wells use this: it stores Custom, selects index 1 and drops the picture. It
    // opens no ChangeGroup itself, so each well wraps it in one together with its colour write.
    const auto applyCustomGradient = [railStyle, dropPicture] {
        Settings::SetRailStyle(QStringLiteral("Custom"));
        railStyle->setCurrentIndex(1);
        dropPicture();
    };

    Label(QStringLiteral("appearance.gradientLabel"), QStringLiteral("Custom gradient"), 20, 406, 150);
    ColorWell *start = Well(QStringLiteral("appearance.gradientStart"), QStringLiteral("Start (top)"),
                            Settings::CustomGradientStart(), 170, 398);
    start->Changed = [applyCustomGradient](const RgbaColor &color) {
        const Settings::ChangeGroup group;
        Settings::SetColor(Settings::Key::CustomGradientStart, color);
        applyCustomGradient();
    };
    ColorWell *end = Well(QStringLiteral("appearance.gradientEnd"), QStringLiteral("End (bottom)"),
                          Settings::CustomGradientEnd(), 222, 398);
    end->Changed = [applyCustomGradient](const RgbaColor &color) {
        const Settings::ChangeGroup group;
        Settings::SetColor(Settings::Key::CustomGradientEnd, color);
        applyCustomGradient();
    };
    QCheckBox *flip = PreferencesControls::MakeCheckbox(this, QStringLiteral("appearance.flipGradient"),
                                                        QStringLiteral("Flip gradient direction"), 170, 434, 220,
                                                        Settings::RailGradientFlipped());
    connect(flip, &QCheckBox::clicked, this, [](bool on) { Settings::SetRailGradientFlipped(on); });
}

void AppearanceTab::SyncFontPopup()
{
    // Does nothing until BuildFont has created the pop-up.
    if (!m_fontPopup)
        return;
    // The Custom item is removed first, so list indices in the loop below equal option indices.
    if (m_customFontItemShown == 1) {
        m_fontPopup->removeItem(0);
        m_customFontItemShown = 0;
    }
    const QString name = Settings::PanelFontName();
    const float size = Settings::PanelFontSize();
    const auto &options = PreferencesOptions::FontOptions();
    for (int i = 0; i < options.size(); ++i) {
        // Sizes count as equal within 0.1 to absorb float rounding. For example, a stored 13.0
        // matches an option of 13.05 but not one of 13.2.
        if (options[i].FontName == name && std::abs(options[i].Size - size) < 0.1f) {
            m_fontPopup->setCurrentIndex(i);
            return;
        }
    }
    // No option matched. A leading Custom item names the stored font and is selected, which shifts
    // every option down by one.
    m_fontPopup->insertItem(0, QStringLiteral("Custom: ") + PanelFont::Description());
    m_customFontItemShown = 1;
    m_fontPopup->setCurrentIndex(0);
}

void AppearanceTab::OpenFontPanel()
{
    // The dialog is made once and reused. The QPointer clears if the window deletes it, and the
    // next call then builds a new one.
    if (!m_fontDialog) {
        m_fontDialog = new QFontDialog(window());
        m_fontDialog->setObjectName(QStringLiteral("preferences.fontDialog"));
        // The platform's dialog reports no live changes.
        m_fontDialog->setOption(QFontDialog::DontUseNativeDialog);
        // The dialog is non-modal, so the preferences window stays usable while each font
        // highlighted in the dialog is applied live.
        m_fontDialog->setModal(false);
        connect(m_fontDialog, &QFontDialog::currentFontChanged, this, [this](const QFont &font) {
            m_fontChangedSinceOpening = true;
            ChangeFont(font);
        });
        // Cancel puts back the font stored when the dialog opened, as the colour dialog's does; OK keeps it.
        connect(m_fontDialog, &QDialog::rejected, this, [this] {
            // exchange reads and clears the flag in one step. If nothing changed since opening,
            // Cancel writes nothing.
            if (!std::exchange(m_fontChangedSinceOpening, false))
                return;
            const Settings::ChangeGroup group;
            Settings::SetPanelFontName(m_fontAtOpening.first);
            Settings::SetPanelFontSize(m_fontAtOpening.second);
            SyncFontPopup();
        });
        // OK keeps the font already applied live; clearing the flag leaves nothing for a later
        // Cancel to undo.
        connect(m_fontDialog, &QDialog::accepted, this, [this] { m_fontChangedSinceOpening = false; });
    }
    // This is captured on every opening, so Cancel restores the font from this opening rather than
    // from the first.
    m_fontAtOpening = { Settings::PanelFontName(), Settings::PanelFontSize() };
    m_fontChangedSinceOpening = false;
    // The dialog shows point sizes; seeding with the pixel size as points makes the number shown the number
    // stored.
    QFont font = PanelFont::Of(PanelFont::BaseSize());
    font.setPointSizeF(PanelFont::BaseSize());
    {
        // Blocking signals keeps the seeding from emitting currentFontChanged, which would mark a
        // change and store the seed as a new font.
        const QSignalBlocker blocker(m_fontDialog);
        m_fontDialog->setCurrentFont(font);
    }
    // A ShowDialog seam, when given, takes over presenting the dialog. Otherwise the dialog is
    // shown, raised and activated directly.
    if (m_seams.ShowDialog) {
        m_seams.ShowDialog(m_fontDialog);
    } else {
        m_fontDialog->show();
        m_fontDialog->raise();
        m_fontDialog->activateWindow();
    }
}

void AppearanceTab::ChangeFont(const QFont &font)
{
    // Prefers the PostScript name, and falls back to the family when that comes back empty.
    QString name = Fonts::PostScriptName(font);
    if (name.isEmpty())
        name = font.family();
    // Qt reports pointSizeF as −1 for a font sized in pixels, so pixelSize is used then. For
    // example, 13 pt gives 13 and a 16 px font gives 16.
    const float size = static_cast<float>(font.pointSizeF() > 0 ? font.pointSizeF() : font.pixelSize());
    // An empty name or a non-positive size is ignored, leaving the stored font unchanged.
    if (name.isEmpty() || size <= 0)
        return;
    const Settings::ChangeGroup group;
    Settings::SetPanelFontName(name);
    Settings::SetPanelFontSize(size);
    SyncFontPopup();
}
