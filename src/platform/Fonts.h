#pragma once

#include <QFont>
#include <QString>

#include <optional>

// Font look-ups that Qt alone cannot answer: QFont silently substitutes another face for a name it does not
// know, so "is there a font of this name" needs fontconfig. GUI thread only.
namespace Fonts {

// The installed font whose PostScript name, else whose family, is exactly `name`. Three names that stored
// preferences may carry from another system get stand-ins when no face has them: "SFMono-Regular" and
// "Menlo-Regular" the system fixed-width font, "AvenirNext-Regular" the system font. None otherwise.
// The result comes at an arbitrary size; set it with SetSize.
std::optional<QFont> WithName(const QString &name);

// The full name of the face the font resolves to ("DejaVu Sans Mono"), else its family.
QString DisplayName(const QFont &font);

// The PostScript name of the face the font resolves to ("DejaVuSansMono"), or "" when fontconfig has none.
QString PostScriptName(const QFont &font);

// Sizes in device-independent pixels: a whole size as a pixel size; a fractional one as the point size that
// gives it on the primary screen, so half pixels are not rounded away.
void SetSize(QFont &font, double pixels);

}
