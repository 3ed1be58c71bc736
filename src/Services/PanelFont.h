#pragma once

#include <QFont>
#include <QString>

// The font of the panel's rows and titles, honouring the preferences window's live preview. GUI thread only.
class PanelFont
{
public:
    // The base size in pixels: the previewed size as it is, else the stored one (10..20, 13 by default).
    static float BaseSize();
    // The chosen font at the given pixel size; the system font when no name is chosen or none is installed.
    static QFont Of(float size);
    // "System 13", or the display name of the font Of(BaseSize()) gives, a space and the size with at most one
    // decimal in the user's locale ("DejaVu Sans Mono 12.5").
    static QString Description();

    // The size as Description writes it: one decimal, halves rounded away from zero, no trailing zero.
    static QString FormatSize(float size);
};
