#pragma once

#include <QString>

#include <optional>

// Live-preview values that the preferences window sets while the pointer rests on a choice. A value that is set
// takes the place of the preference of the same name for the panel, the rail and PanelFont, used as it is: no
// default or range rule applies (a previewed size of 40 stays 40; a previewed "" font name means the system
// font). Nothing here is stored. GUI thread only.
struct SettingsPreview
{
    static inline std::optional<QString> RailStyle;
    static inline std::optional<QString> RailImageName;
    // Set and cleared together with PanelFontSize.
    static inline std::optional<QString> PanelFontName;
    static inline std::optional<float> PanelFontSize;
    static inline std::optional<int> RailIconSize;
    static inline std::optional<bool> RailHorizontal;
    static inline std::optional<int> SectionColumns;
    static inline std::optional<bool> ShowDigitHints;
    static inline std::optional<int> PanelOpacity;

    static void ResetForTesting()
    {
        RailStyle.reset();
        RailImageName.reset();
        PanelFontName.reset();
        PanelFontSize.reset();
        RailIconSize.reset();
        RailHorizontal.reset();
        SectionColumns.reset();
        ShowDigitHints.reset();
        PanelOpacity.reset();
    }
};
