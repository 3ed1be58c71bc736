#include "Services/ThemeColor.h"

#include <QGuiApplication>
#include <QPalette>

namespace {

// +0.0f turns -0 into 0, so values that compare equal hash equally.
size_t HashFloat(float value, size_t seed) noexcept { return qHash(value + 0.0f, seed); }

}

QColor ThemeColor::ToQColor() const
{
    if (m_kind == Kind::Rgba)
        return m_rgba.ToQColor();
    // Qt 6.4 has no accent role; the highlight colour is what the desktop's palette sets from the user's accent.
    QColor color = QGuiApplication::palette().color(QPalette::Active, QPalette::Highlight);
    color.setAlphaF(m_rgba.A);
    return color;
}

size_t qHash(const RgbaColor &color, size_t seed) noexcept
{
    seed = HashFloat(color.R, seed);
    seed = HashFloat(color.G, seed);
    seed = HashFloat(color.B, seed);
    return HashFloat(color.A, seed);
}

size_t qHash(const ThemeColor &color, size_t seed) noexcept
{
    seed = qHash(static_cast<int>(color.ColorKind()), seed);
    return color.IsSystemAccent() ? HashFloat(color.Alpha(), seed) : qHash(color.Rgba(), seed);
}
