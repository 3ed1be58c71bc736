#pragma once

#include "Services/ThemeColor.h"

#include <QString>

// One colour theme of the panel: an immutable value.
class PanelTheme
{
public:
    PanelTheme(QString name, bool isDark, ThemeColor backgroundTint, ThemeColor accent);

    const QString &Name() const { return m_name; }
    bool IsDark() const { return m_isDark; }
    const ThemeColor &BackgroundTint() const { return m_backgroundTint; }
    const ThemeColor &Accent() const { return m_accent; }

    // The accent at alpha 0.28.
    ThemeColor Highlight() const;
    // White at 0.07 on a dark theme, black at 0.06 on a light one.
    ThemeColor ItemsBackground() const;

    bool operator==(const PanelTheme &other) const = default;

private:
    QString m_name;
    bool m_isDark;
    ThemeColor m_backgroundTint;
    ThemeColor m_accent;
};

size_t qHash(const PanelTheme &theme, size_t seed = 0) noexcept;
