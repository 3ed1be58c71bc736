#include "platform/Fonts.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QGuiApplication>
#include <QScreen>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <memory>

namespace Fonts {

namespace {

struct PatternDeleter
{
    void operator()(FcPattern *pattern) const { FcPatternDestroy(pattern); }
};
struct ObjectSetDeleter
{
    void operator()(FcObjectSet *set) const { FcObjectSetDestroy(set); }
};
struct FontSetDeleter
{
    void operator()(FcFontSet *set) const { FcFontSetDestroy(set); }
};
using PatternPtr = std::unique_ptr<FcPattern, PatternDeleter>;
using ObjectSetPtr = std::unique_ptr<FcObjectSet, ObjectSetDeleter>;
using FontSetPtr = std::unique_ptr<FcFontSet, FontSetDeleter>;

// The pointer is only good while the QByteArray lives, so each caller passes a temporary within
// one expression.
const FcChar8 *Utf8(const QByteArray &bytes) { return reinterpret_cast<const FcChar8 *>(bytes.constData()); }

// The first value of the property, or an empty string when the pattern lacks it.
QString StringOf(const FcPattern *pattern, const char *object)
{
    FcChar8 *value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return QString::fromUtf8(reinterpret_cast<const char *>(value));
}

// The installed faces whose listed properties equal the given ones exactly (fontconfig's listing does no
// substitution). Sorted by file so the answer does not depend on the cache's order.
FontSetPtr ListFaces(PatternPtr pattern)
{
    // Only these properties are carried in the listed patterns; StringOf asks for nothing else.
    ObjectSetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FULLNAME, FC_POSTSCRIPT_NAME, FC_FILE, nullptr));
    if (!pattern || !objects)
        return {};
    FontSetPtr faces(FcFontList(nullptr, pattern.get(), objects.get()));
    if (!faces || faces->nfont == 0)
        return {};
    std::sort(faces->fonts, faces->fonts + faces->nfont,
              [](FcPattern *a, FcPattern *b) { return StringOf(a, FC_FILE) < StringOf(b, FC_FILE); });
    return faces;
}

FontSetPtr FacesWithPostScriptName(const QString &name)
{
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_POSTSCRIPT_NAME, Utf8(name.toUtf8()));
    return ListFaces(std::move(pattern));
}

// Qt names a family that several foundries provide "Family [foundry]"; fontconfig knows it as "Family".
QString WithoutFoundry(const QString &family)
{
    // "Noto Sans [GOOG]" gives "Noto Sans"; a name starting with " [" (index 0) is kept whole.
    const qsizetype bracket = family.lastIndexOf(QLatin1String(" ["));
    return bracket > 0 && family.endsWith(QLatin1Char(']')) ? family.left(bracket) : family;
}

// The face Qt actually uses for the font, by its resolved family and style.
FontSetPtr FacesOf(const QFont &font)
{
    const QFontInfo info(font);
    PatternPtr pattern(FcPatternCreate());
    if (!pattern)
        return {};
    FcPatternAddString(pattern.get(), FC_FAMILY, Utf8(WithoutFoundry(info.family()).toUtf8()));
    // Without a style the listing takes every face of the family, and the first by file wins.
    if (!info.styleName().isEmpty())
        FcPatternAddString(pattern.get(), FC_STYLE, Utf8(info.styleName().toUtf8()));
    return ListFaces(std::move(pattern));
}

QFont FixedPitchSystemFont()
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // QFontInfo tells what Qt resolved, not the flag that was requested.
    if (!QFontInfo(font).fixedPitch()) {
        // A platform theme without a fixed font answers with the general one.
        font.setFamily(QStringLiteral("monospace"));
        font.setStyleHint(QFont::TypeWriter);
        font.setFixedPitch(true);
    }
    return font;
}

}

std::optional<QFont> WithName(const QString &name)
{
    if (name.isEmpty())
        return std::nullopt;
    if (FontSetPtr faces = FacesWithPostScriptName(name)) {
        for (int i = 0; i < faces->nfont; ++i) {
            // fontconfig matches names ignoring case; the stored name must match exactly.
            if (StringOf(faces->fonts[i], FC_POSTSCRIPT_NAME) != name)
                continue;
            const QString family = StringOf(faces->fonts[i], FC_FAMILY);
            const QString style = StringOf(faces->fonts[i], FC_STYLE);
            if (!family.isEmpty())
                return style.isEmpty() ? QFont(family) : QFontDatabase::font(family, style, 12);
        }
    }
    // QStringList::contains compares case-sensitively by default, keeping the exact-match rule.
    if (QFontDatabase::families().contains(name))
        return QFont(name);
    if (name == QLatin1String("SFMono-Regular") || name == QLatin1String("Menlo-Regular"))
        return FixedPitchSystemFont();
    if (name == QLatin1String("AvenirNext-Regular"))
        return QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    return std::nullopt;
}

QString DisplayName(const QFont &font)
{
    if (FontSetPtr faces = FacesOf(font)) {
        // The face whose file path sorts first when several share the family and style.
        const QString fullName = StringOf(faces->fonts[0], FC_FULLNAME);
        if (!fullName.isEmpty())
            return fullName;
    }
    return WithoutFoundry(QFontInfo(font).family());
}

QString PostScriptName(const QFont &font)
{
    if (FontSetPtr faces = FacesOf(font))
        return StringOf(faces->fonts[0], FC_POSTSCRIPT_NAME);
    return {};
}

void SetSize(QFont &font, double pixels)
{
    if (pixels <= 0)
        return;
    // A whole number goes straight to setPixelSize: 13.0 becomes pixel size 13.
    if (pixels == std::floor(pixels)) {
        font.setPixelSize(static_cast<int>(pixels));
        return;
    }
    const QScreen *screen = QGuiApplication::primaryScreen();
    const double dpi = screen ? screen->logicalDotsPerInchY() : 96.0;
    // At 96 dpi, 13.5 pixels becomes 13.5 × 72 / 96 = 10.125 points; 96 is also used when there is
    // no screen.
    font.setPointSizeF(pixels * 72.0 / dpi);
}

}
