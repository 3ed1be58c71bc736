/*
 * Builds the panel theme value and derives two more colours from it: the highlight from the
 * accent, and the items background from whether the theme is dark. Its hash folds in every field
 * that equality compares.
 */
#include "Services/PanelTheme.h"

#include <utility>

PanelTheme::PanelTheme(QString name, bool isDark, ThemeColor backgroundTint, ThemeColor accent)
    : m_name(std::move(name))
    , m_isDark(isDark)
    , m_backgroundTint(backgroundTint)
    , m_accent(accent)
{
}

ThemeColor PanelTheme::Highlight() const { return m_accent.WithAlpha(0.28f); }

ThemeColor PanelTheme::ItemsBackground() const
{
    return m_isDark ? ThemeColor(RgbaColor { 1.0f, 1.0f, 1.0f, 0.07f })
                    : ThemeColor(RgbaColor { 0.0f, 0.0f, 0.0f, 0.06f });
}

size_t qHash(const PanelTheme &theme, size_t seed) noexcept
{
    seed = qHash(theme.Name(), seed);
    seed = qHash(theme.IsDark(), seed);
    seed = qHash(theme.BackgroundTint(), seed);
    return qHash(theme.Accent(), seed);
}
