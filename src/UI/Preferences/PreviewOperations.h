#pragma once

#include <QString>

// The live previews of the Appearance tab's pop-ups: each Preview… sets the preview of one setting from the
// highlighted item's title (a rail style's also previews no picture, as choosing it stores none; a font's is name
// and size), each End… ends it again. A change is followed by the theme-changed notice and,
// except for the opacity, by a bump of every section. An unknown title, or an End… with nothing set, changes
// nothing.
class PreviewOperations
{
public:
    static void PreviewFont(const QString &title);
    static void EndFontPreview();
    static void PreviewIconSize(const QString &title);
    static void EndIconSizePreview();
    static void PreviewColumns(const QString &title);
    static void EndColumnsPreview();
    static void PreviewOpacity(const QString &title);
    static void EndOpacityPreview();
    static void PreviewOrientation(const QString &title);
    static void EndOrientationPreview();
    static void PreviewRail(const QString &title);
    static void EndRailPreview();
    static void PreviewRailImage(const QString &title);
    static void EndRailImagePreview();
    // The number-shortcut check box's hover.
    static void PreviewDigitHints();
    static void EndDigitHintsPreview();
};
