// The Appearance tab of the preferences window: theme and custom-theme colours, transparency, font, number
// shortcuts, section columns and the favorites rail. Its pop-ups preview the highlighted item while their list
// is open.

#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/ColorWell.h"
#include "UI/Widgets/FlippedView.h"
#include "UI/Preferences/HoverPreviewCheckbox.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "UI/Preferences/PreviewOperations.h"
#include "UI/Widgets/PreviewPopup.h"
#include "UI/Widgets/RoundedButton.h"
#include "UI/Widgets/StaticLabel.h"
#include "UI/Widgets/WindowFonts.h"

#include <QCheckBox>

namespace {

using Options = PreferencesOptions;

// The position of a name in the list; an unknown name falls back to 0, the first item.
int IndexOfName(const QStringList &names, const QString &name)
{
    const qsizetype index = names.indexOf(name);
    return index < 0 ? 0 : static_cast<int>(index);
}

}

// Builds the Appearance controls on a new FlippedView made without a parent, and returns it. Each
// control is seeded from Settings and stores its change as soon as the user makes it. The pop-ups
// get a preview through AttachPreview while their list is open.
FlippedView *PreferencesWindowController::BuildAppearanceTab()
{
    auto *view = new FlippedView();
    // Small helpers that make a named label, a named pop-up, or a named colour well at a given
    // place.
    const auto label = [view](const QString &name, const QString &text, int x, int y, int width) {
        PreferencesControls::FieldLabel(view, text, x, y, width)->setObjectName(name);
    };
    const auto popup = [view](const QString &name, const QStringList &titles, int y) {
        PreviewPopup *popup = PreferencesControls::MakePopup(view, titles, y);
        popup->setObjectName(name);
        return popup;
    };
    const auto well = [this, view](const QString &name, const QString &tooltip, const RgbaColor &color, int x, int y) {
        auto *well = new ColorWell(color, view);
        well->setObjectName(name);
        well->setToolTip(tooltip);
        well->setGeometry(x, y, 44, 26);
        // Each well gets the controller's ShowDialog seam, so the shared colour dialog is shown
        // the same way for every well.
        well->ShowDialog = m_seams.ShowDialog;
        return well;
    };

    // Theme.
    QStringList themeNames;
    for (const PanelTheme &theme : ThemeService::All())
        themeNames << theme.Name();
    // Custom goes last, after the built-in themes, so its index is size minus one;
    // applyCustomTheme relies on that.
    themeNames << QStringLiteral("Custom");
    label(QStringLiteral("appearance.themeLabel"), QStringLiteral("Theme"), 20, 20, 150);
    PreviewPopup *theme = popup(QStringLiteral("appearance.theme"), themeNames, 16);
    // A current theme name not found in the list selects the first theme.
    theme->setCurrentIndex(IndexOfName(themeNames, ThemeService::Current().Name()));
    AttachPreview(theme, [](const QString &name) { ThemeService::Preview(name); }, [] { ThemeService::EndPreview(); });
    // activated comes only from the user's choice; the index is checked before it is used to look
    // up the name.
    connect(theme, &QComboBox::activated, this, [themeNames](int index) {
        // SetTheme ends the preview, stores, bumps and notifies itself.
        if (index >= 0 && index < themeNames.size())
            ThemeService::SetTheme(themeNames[index]);
    });
    // Touching any custom-theme colour switches the panel to the custom theme.
    const auto applyCustomTheme = [theme, themeNames] {
        ThemeService::SetTheme(QStringLiteral("Custom"));
        // setCurrentIndex does not emit activated, so this only moves the pop-up and does not set
        // the theme a second time.
        theme->setCurrentIndex(static_cast<int>(themeNames.size()) - 1);
    };

    label(QStringLiteral("appearance.customColorsLabel"), QStringLiteral("Custom theme colors"), 20, 56, 150);
    ColorWell *background = well(QStringLiteral("appearance.themeBackground"), QStringLiteral("Background tint"),
                                 Settings::CustomThemeBackground(), 170, 48);
    // The colour is stored first, and then the custom theme is selected.
    background->Changed = [applyCustomTheme](const RgbaColor &color) {
        Settings::SetColor(QStringLiteral("Panel.CustomThemeBackground"), color);
        applyCustomTheme();
    };
    ColorWell *accent = well(QStringLiteral("appearance.themeAccent"), QStringLiteral("Accent"),
                             Settings::CustomThemeAccent(), 222, 48);
    accent->Changed = [applyCustomTheme](const RgbaColor &color) {
        Settings::SetColor(QStringLiteral("Panel.CustomThemeAccent"), color);
        applyCustomTheme();
    };
    QCheckBox *dark = PreferencesControls::MakeCheckbox(view, QStringLiteral("appearance.dark"), QStringLiteral("Dark"),
                                                        278, 52, 70, Settings::CustomThemeIsDark());
    // Switching Dark also selects the custom theme.
    connect(dark, &QCheckBox::clicked, this, [applyCustomTheme](bool on) {
        Settings::SetCustomThemeIsDark(on);
        applyCustomTheme();
    });

    // Transparency.
    label(QStringLiteral("appearance.opacityLabel"), QStringLiteral("Transparency"), 20, 90, 150);
    PreviewPopup *opacity = popup(QStringLiteral("appearance.opacity"), Options::TitlesOf(Options::OpacityOptions()), 86);
    // The stored opacity value picks the item; OnChoice stores the chosen option's value.
    opacity->setCurrentIndex(Options::IndexOfValue(Options::OpacityOptions(), Settings::PanelOpacity()));
    AttachPreview(opacity, PreviewOperations::PreviewOpacity, PreviewOperations::EndOpacityPreview);
    PreferencesControls::OnChoice(opacity, Options::OpacityOptions(),
                                  [](const auto &option) { Settings::SetPanelOpacity(option.Value); });

    // Font.
    label(QStringLiteral("appearance.fontLabel"), QStringLiteral("Font"), 20, 122, 150);
    FontPopup = popup(QStringLiteral("appearance.font"), Options::TitlesOf(Options::FontOptions()), 118);
    // SyncFontPopup fills the pop-up from the stored font, together with CustomFontItemShown.
    SyncFontPopup();
    AttachPreview(FontPopup, PreviewOperations::PreviewFont, PreviewOperations::EndFontPreview);
    connect(FontPopup, &QComboBox::activated, this, [this](int selected) {
        // The extra first item names the current font; choosing it changes nothing.
        const int index = selected - CustomFontItemShown;
        if (index < 0 || index >= Options::FontOptions().size())
            return;
        const auto &option = Options::FontOptions()[index];
        // The name and the size are set while one ChangeGroup is held.
        const Settings::ChangeGroup group;
        Settings::SetPanelFontName(option.FontName);
        Settings::SetPanelFontSize(option.Size);
        // The pop-up is refilled after storing, so it shows the font now stored.
        SyncFontPopup();
    });
    RoundedButton *choose = PreferencesControls::MakeButton(view, QStringLiteral("Choose…"), 308, 118, 90, 24);
    choose->setObjectName(QStringLiteral("appearance.chooseFont"));
    connect(choose, &QPushButton::clicked, this, &PreferencesWindowController::OpenFontPanel);

    // Number shortcuts.
    auto *digitHints = new HoverPreviewCheckbox(QStringLiteral("Show number shortcuts on rows"), view);
    digitHints->setObjectName(QStringLiteral("appearance.digitHints"));
    digitHints->setFont(WindowFonts::Small());
    digitHints->setGeometry(170, 152, 280, 20);
    digitHints->setToolTip(QStringLiteral("Press 1–9 to activate items in an expanded section."));
    digitHints->setChecked(Settings::ShowDigitHints());
    // Hovering only previews the number hints; the setting changes on a click alone.
    digitHints->Entered = PreviewOperations::PreviewDigitHints;
    digitHints->Exited = PreviewOperations::EndDigitHintsPreview;
    connect(digitHints, &QCheckBox::clicked, this, [](bool on) { Settings::SetShowDigitHints(on); });

    // Section columns.
    label(QStringLiteral("appearance.columnsLabel"), QStringLiteral("Section columns"), 20, 180, 150);
    PreviewPopup *columns = popup(QStringLiteral("appearance.columns"), Options::TitlesOf(Options::ColumnOptions()), 176);
    // The stored column count picks the item, and a choice stores the option's value.
    columns->setCurrentIndex(Options::IndexOfValue(Options::ColumnOptions(), Settings::SectionColumns()));
    AttachPreview(columns, PreviewOperations::PreviewColumns, PreviewOperations::EndColumnsPreview);
    PreferencesControls::OnChoice(columns, Options::ColumnOptions(),
                                  [](const auto &option) { Settings::SetSectionColumns(option.Value); });

    // Favorites rail.
    PreferencesControls::SectionLabel(view, QStringLiteral("Favorites rail"), 216)
        ->setObjectName(QStringLiteral("appearance.heading.rail"));
    QCheckBox *showRail = PreferencesControls::MakeCheckbox(view, QStringLiteral("appearance.showRail"),
                                                            QStringLiteral("Show favorites rail"), 20, 242, 280,
                                                            !Settings::RailHidden());
    // The stored flag is hidden, so it is the inverse of the box.
    connect(showRail, &QCheckBox::clicked, this, [](bool on) { Settings::SetRailHidden(!on); });

    label(QStringLiteral("appearance.iconSizeLabel"), QStringLiteral("Icon size"), 20, 274, 150);
    PreviewPopup *iconSize = popup(QStringLiteral("appearance.iconSize"), Options::TitlesOf(Options::RailIconSizeOptions()), 270);
    iconSize->setCurrentIndex(Options::IndexOfValue(Options::RailIconSizeOptions(), Settings::RailIconSize()));
    AttachPreview(iconSize, PreviewOperations::PreviewIconSize, PreviewOperations::EndIconSizePreview);
    PreferencesControls::OnChoice(iconSize, Options::RailIconSizeOptions(),
                                  [](const auto &option) { Settings::SetRailIconSize(option.Value); });

    label(QStringLiteral("appearance.orientationLabel"), QStringLiteral("Orientation"), 20, 306, 150);
    PreviewPopup *orientation
        = popup(QStringLiteral("appearance.orientation"), Options::TitlesOf(Options::RailOrientationOptions()), 302);
    // The index comes straight from the stored flag: 1 when horizontal, otherwise 0.
    orientation->setCurrentIndex(Settings::RailHorizontal() ? 1 : 0);
    AttachPreview(orientation, PreviewOperations::PreviewOrientation, PreviewOperations::EndOrientationPreview);
    PreferencesControls::OnChoice(orientation, Options::RailOrientationOptions(),
                                  [](const auto &option) { Settings::SetRailHorizontal(option.Value); });

    // Two fixed items come first: item 0 stands for no stored style and item 1 is Custom; the
    // gradients follow. applyCustomGradient relies on Custom being item 1.
    QStringList styleNames { QStringLiteral("Theme color"), QStringLiteral("Custom") };
    for (const RailGradient &gradient : RailGradients::All())
        styleNames << gradient.Name();
    label(QStringLiteral("appearance.railStyleLabel"), QStringLiteral("Background"), 20, 338, 150);
    PreviewPopup *railStyle = popup(QStringLiteral("appearance.railStyle"), styleNames, 334);
    const QString storedStyle = Settings::RailStyle();
    // An empty stored style selects item 0, Theme color; an unknown name also falls back to item
    // 0.
    railStyle->setCurrentIndex(storedStyle.isEmpty() ? 0 : IndexOfName(styleNames, storedStyle));
    AttachPreview(railStyle, PreviewOperations::PreviewRail, PreviewOperations::EndRailPreview);

    QStringList pictureNames { QStringLiteral("None") };
    for (const RailImagePreset &picture : RailImages::All())
        pictureNames << picture.Name();
    label(QStringLiteral("appearance.railImageLabel"), QStringLiteral("Background image"), 20, 370, 150);
    PreviewPopup *railImage = popup(QStringLiteral("appearance.railImage"), pictureNames, 366);
    const QString storedPicture = Settings::RailImageName();
    railImage->setCurrentIndex(storedPicture.isEmpty() ? 0 : IndexOfName(pictureNames, storedPicture));
    AttachPreview(railImage, PreviewOperations::PreviewRailImage, PreviewOperations::EndRailImagePreview);
    // Item 0, None, stores an empty name; any other item stores its own name.
    connect(railImage, &QComboBox::activated, this, [pictureNames](int index) {
        if (index < 0 || index >= pictureNames.size())
            return;
        // The rail style stays as it is.
        Settings::SetRailImageName(index == 0 ? QString() : pictureNames[index]);
    });

    // A style replaces a rail picture: the picture is dropped whenever the style is set.
    const auto dropPicture = [railImage] {
        // Returns early when no picture is stored, so an empty name is not stored again and the
        // pop-up is not moved.
        if (Settings::RailImageName().isEmpty())
            return;
        Settings::SetRailImageName(QString());
        railImage->setCurrentIndex(0);
    };
    // Item 0 stores an empty style, and other items store their name. The picture is dropped
    // inside the same ChangeGroup.
    connect(railStyle, &QComboBox::activated, this, [styleNames, dropPicture](int index) {
        if (index < 0 || index >= styleNames.size())
            return;
        const Settings::ChangeGroup group;
        Settings::SetRailStyle(index == 0 ? QString() : styleNames[index]);
        dropPicture();
    });
    // Used by the gradient wells: it selects the Custom style, moves the pop-up to item 1 and
    // drops any picture.
    const auto applyCustomGradient = [railStyle, dropPicture] {
        Settings::SetRailStyle(QStringLiteral("Custom"));
        railStyle->setCurrentIndex(1);
        dropPicture();
    };

    label(QStringLiteral("appearance.gradientLabel"), QStringLiteral("Custom gradient"), 20, 406, 150);
    ColorWell *start = well(QStringLiteral("appearance.gradientStart"), QStringLiteral("Start (top)"),
                            Settings::CustomGradientStart(), 170, 398);
    // Each gradient colour edit stores the colour, the Custom style and the dropped picture within
    // one ChangeGroup.
    start->Changed = [applyCustomGradient](const RgbaColor &color) {
        const Settings::ChangeGroup group;
        Settings::SetColor(QStringLiteral("Panel.CustomGradientStart"), color);
        applyCustomGradient();
    };
    ColorWell *end = well(QStringLiteral("appearance.gradientEnd"), QStringLiteral("End (bottom)"),
                          Settings::CustomGradientEnd(), 222, 398);
    end->Changed = [applyCustomGradient](const RgbaColor &color) {
        const Settings::ChangeGroup group;
        Settings::SetColor(QStringLiteral("Panel.CustomGradientEnd"), color);
        applyCustomGradient();
    };
    QCheckBox *flip = PreferencesControls::MakeCheckbox(view, QStringLiteral("appearance.flipGradient"),
                                                        QStringLiteral("Flip gradient direction"), 170, 434, 220,
                                                        Settings::RailGradientFlipped());
    // Flipping only stores the flag; the rail style and the picture are left as they are.
    connect(flip, &QCheckBox::clicked, this, [](bool on) { Settings::SetRailGradientFlipped(on); });

    return view;
}
