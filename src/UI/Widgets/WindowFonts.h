#pragma once

#include <QFont>
#include <QString>

// The one text face of the program's windows (preferences, palette, welcome, update), sized in pixels so the
// texts fit their fixed frames. A missing face falls back to the application font at the same sizes.
class WindowFonts
{
public:
    // The condensed face fits the longest texts of the preferences window; Debian ships it in fonts-dejavu-extra.
    static inline const QString Face = QStringLiteral("DejaVu Sans Condensed");
    static inline const QString FacePackage = QStringLiteral("fonts-dejavu-extra");

    // 13 px: tab labels, text fields, regular controls.
    static QFont System();
    // 11 px: small controls, field and hint labels, table cells and headers.
    static QFont Small();
    // 13 px bold: section headings.
    static QFont Heading();

    // Whether Face is installed.
    static bool FaceAvailable();
};
