#include "UI/Preferences/PreviewOperations.h"

#include "Services/PanelData.h"
#include "Services/SettingsPreview.h"
#include "Services/ThemeService.h"
#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"

#include <optional>

namespace {

template<typename Option>
const Option *Find(const QList<Option> &options, const QString &title)
{
    for (const Option &option : options) {
        if (option.Title == title)
            return &option;
    }
    return nullptr;
}

template<typename T>
void End(std::optional<T> &value, bool bump = true)
{
    if (!value)
        return;
    value.reset();
    if (bump)
        PanelData::Bump();
    ThemeService::RaiseChanged();
}

}

void PreviewOperations::PreviewFont(const QString &title)
{
    const auto *option = Find(PreferencesOptions::FontOptions(), title);
    if (!option)
        return;
    SettingsPreview::PanelFontName = option->FontName;
    SettingsPreview::PanelFontSize = option->Size;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndFontPreview()
{
    if (!SettingsPreview::PanelFontName && !SettingsPreview::PanelFontSize)
        return;
    SettingsPreview::PanelFontName.reset();
    SettingsPreview::PanelFontSize.reset();
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::PreviewIconSize(const QString &title)
{
    const auto *option = Find(PreferencesOptions::RailIconSizeOptions(), title);
    if (!option)
        return;
    SettingsPreview::RailIconSize = option->Value;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndIconSizePreview() { End(SettingsPreview::RailIconSize); }

void PreviewOperations::PreviewColumns(const QString &title)
{
    const auto *option = Find(PreferencesOptions::ColumnOptions(), title);
    if (!option)
        return;
    SettingsPreview::SectionColumns = option->Value;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndColumnsPreview() { End(SettingsPreview::SectionColumns); }

void PreviewOperations::PreviewOpacity(const QString &title)
{
    const auto *option = Find(PreferencesOptions::OpacityOptions(), title);
    if (!option)
        return;
    // Opacity changes no section's contents, only the panel window.
    SettingsPreview::PanelOpacity = option->Value;
    ThemeService::RaiseChanged();
}

void PreviewOperations::EndOpacityPreview() { End(SettingsPreview::PanelOpacity, false); }

void PreviewOperations::PreviewOrientation(const QString &title)
{
    const auto *option = Find(PreferencesOptions::RailOrientationOptions(), title);
    if (!option)
        return;
    SettingsPreview::RailHorizontal = option->Value;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndOrientationPreview() { End(SettingsPreview::RailHorizontal); }

void PreviewOperations::PreviewRail(const QString &title)
{
    SettingsPreview::RailStyle = title == QLatin1String("Theme color") ? QString() : title;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndRailPreview() { End(SettingsPreview::RailStyle); }

void PreviewOperations::PreviewRailImage(const QString &title)
{
    SettingsPreview::RailImageName = title == QLatin1String("None") ? QString() : title;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndRailImagePreview() { End(SettingsPreview::RailImageName); }

void PreviewOperations::PreviewDigitHints()
{
    SettingsPreview::ShowDigitHints = true;
    PreferencesControls::BumpAndNotify();
}

void PreviewOperations::EndDigitHintsPreview() { End(SettingsPreview::ShowDigitHints); }
