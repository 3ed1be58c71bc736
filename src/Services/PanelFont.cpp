/*
 * Builds the panel's font on the main thread from the font name and size settings, falling back to
 * the system's general font. It also formats a short label of that font for display.
 */
#include "Services/PanelFont.h"

#include "Services/Settings.h"
#include "platform/Fonts.h"
#include "platform/MainThread.h"

#include <QFontDatabase>
#include <QLocale>

#include <cmath>

float PanelFont::BaseSize()
{
    Q_ASSERT(MainThread::IsCurrent());
    return Settings::PanelFontSize();
}

QFont PanelFont::Of(float size)
{
    Q_ASSERT(MainThread::IsCurrent());
    const QString name = Settings::PanelFontName();
    // An empty name and a name the font lookup cannot resolve both give the system font.
    std::optional<QFont> font = name.isEmpty() ? std::nullopt : Fonts::WithName(name);
    if (!font)
        font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    Fonts::SetSize(*font, size);
    return *font;
}

QString PanelFont::Description()
{
    Q_ASSERT(MainThread::IsCurrent());
    const QString name = Settings::PanelFontName();
    QString label = QStringLiteral("System");
    if (!name.isEmpty()) {
        // The label comes from the font actually built, so a name that no longer resolves shows
        // the system font's name. The stored name is used only when the display name is empty.
        label = Fonts::DisplayName(Of(BaseSize()));
        if (label.isEmpty())
            label = name;
    }
    return label + QLatin1Char(' ') + FormatSize(BaseSize());
}

QString PanelFont::FormatSize(float size)
{
    // std::round rounds halves away from zero; QLocale's own one-decimal rounding of exact halves differs.
    const double tenths = std::round(static_cast<double>(size) * 10.0);
    const double rounded = tenths / 10.0;
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // Example: 12.25 gives 123 tenths and the label "12.3". 13.0 gives 130 tenths, a whole number,
    // and the label "13".
    if (std::fmod(tenths, 10.0) == 0.0)
        return locale.toString(rounded, 'f', 0);
    return locale.toString(rounded, 'f', 1);
}
