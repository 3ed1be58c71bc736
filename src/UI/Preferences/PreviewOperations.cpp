/*
 * Finds the option whose title is highlighted in a pop-up, sets that option's values as previews
 * of the matching settings, and ends those previews again. Each Preview… goes through
 * PreferencesControls::BumpAndNotify, except opacity, which only raises the theme notice. Each
 * End… goes through End, which bumps and notifies once for a whole group of keys, and only when
 * Settings::EndPreview reported true for at least one of them.
 */
#include "UI/Preferences/PreviewOperations.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"

#include <initializer_list>

namespace {

// Returns the first option whose Title equals title exactly, case included, or null when none
// does.
template <typename Option>
const Option *Find(const QList<Option> &options, const QString &title)
{
    for (const Option &option : options) {
        if (option.Title == title)
            return &option;
    }
    return nullptr;
}

using Key = Settings::Key;

// The previews one choice set end together.
void End(std::initializer_list<Key> keys, bool bump = true)
{
    bool ended = false;
    // Every key is ended, even after an earlier one returned true: the call stands left of ||, so
    // it is never short-circuited.
    for (Key key : keys)
        ended = Settings::EndPreview(key) || ended;
    if (!ended)
        return;
    // Only the opacity preview passes false, because it changes no section's contents.
    if (bump)
        PanelData::Bump();
    ThemeService::RaiseChanged();
}

}

void PreviewOperations::PreviewFont(const QString &title)
{
    const auto *option = Find(PreferencesOptions::FontOptions(), title);
    // An unknown title sets no preview and sends no notice.
    if (!option)
        return;
    Settings::SetPreview(Key::PanelFontName, option->FontName);
    // A font option carries both a name and a size, so EndFontPreview ends both keys together.
    Settings::SetPreview(Key::PanelFontSize, option->Size);
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndFontPreview() { End({ Key::PanelFontName, Key::PanelFontSize }); }

void PreviewOperations::PreviewIconSize(const QString &title)
{
    const auto *option = Find(PreferencesOptions::RailIconSizeOptions(), title);
    if (!option)
        return;
    Settings::SetPreview(Key::RailIconSize, option->Value);
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndIconSizePreview() { End({ Key::RailIconSize }); }

void PreviewOperations::PreviewColumns(const QString &title)
{
    const auto *option = Find(PreferencesOptions::ColumnOptions(), title);
    if (!option)
        return;
    Settings::SetPreview(Key::SectionColumns, option->Value);
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndColumnsPreview() { End({ Key::SectionColumns }); }

void PreviewOperations::PreviewOpacity(const QString &title)
{
    const auto *option = Find(PreferencesOptions::OpacityOptions(), title);
    if (!option)
        return;
    // Opacity changes no section's contents, only the panel window.
    Settings::SetPreview(Key::PanelOpacity, option->Value);
    ThemeService::RaiseChanged();
}

// As in PreviewOpacity, only the theme notice follows, with no bump.
void PreviewOperations::EndOpacityPreview() { End({ Key::PanelOpacity }, false); }

void PreviewOperations::PreviewOrientation(const QString &title)
{
    const auto *option = Find(PreferencesOptions::RailOrientationOptions(), title);
    if (!option)
        return;
    Settings::SetPreview(Key::RailHorizontal, option->Value);
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndOrientationPreview() { End({ Key::RailHorizontal }); }

void PreviewOperations::PreviewRail(const QString &title)
{
    // The "Theme color" item previews an empty style. Any other title is used as the style itself.
    Settings::SetPreview(Key::RailStyle, title == QLatin1String("Theme color") ? QString() : title);
    // As choosing a style stores it: without a picture.
    Settings::SetPreview(Key::RailImageName, QString());
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndRailPreview() { End({ Key::RailStyle, Key::RailImageName }); }

void PreviewOperations::PreviewRailImage(const QString &title)
{
    // The "None" item previews an empty picture name.
    Settings::SetPreview(Key::RailImageName, title == QLatin1String("None") ? QString() : title);
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndRailImagePreview() { End({ Key::RailImageName }); }

void PreviewOperations::PreviewDigitHints()
{
    // No title is involved here: hovering always previews the hints as shown.
    Settings::SetPreview(Key::ShowDigitHints, true);
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndDigitHintsPreview() { End({ Key::ShowDigitHints }); }
