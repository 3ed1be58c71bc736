#pragma once

#include "Services/RgbaColor.h"

#include <QColor>
#include <QHashFunctions>

// A theme colour: either a fixed sRGB value or the desktop's accent colour at some alpha. The accent is kept
// symbolic so it follows the user's choice at paint time, as the desktop's own controls do.
class ThemeColor
{
public:
    enum class Kind { Rgba, SystemAccent };

    ThemeColor(const RgbaColor &rgba = {}) // NOLINT(google-explicit-constructor): a fixed colour is the common case
        : m_kind(Kind::Rgba)
        , m_rgba(rgba)
    {
    }

    static ThemeColor SystemAccent(float alpha = 1.0f)
    {
        ThemeColor color;
        color.m_kind = Kind::SystemAccent;
        color.m_rgba = { 0, 0, 0, alpha };
        return color;
    }

    Kind ColorKind() const { return m_kind; }
    bool IsSystemAccent() const { return m_kind == Kind::SystemAccent; }
    // The fixed value; for the system accent only its alpha is meaningful.
    const RgbaColor &Rgba() const { return m_rgba; }
    float Alpha() const { return m_rgba.A; }
    ThemeColor WithAlpha(float alpha) const
    {
        ThemeColor color = *this;
        color.m_rgba.A = alpha;
        return color;
    }

    // Only for painting: needs a QGuiApplication for the system accent.
    QColor ToQColor() const;

    bool operator==(const ThemeColor &other) const
    {
        if (m_kind != other.m_kind)
            return false;
        return m_kind == Kind::SystemAccent ? m_rgba.A == other.m_rgba.A : m_rgba == other.m_rgba;
    }

private:
    Kind m_kind;
    RgbaColor m_rgba;
};

size_t qHash(const RgbaColor &color, size_t seed = 0) noexcept;
size_t qHash(const ThemeColor &color, size_t seed = 0) noexcept;
