#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>

class QPainter;

// The panel's symbol images, drawn by us as SVG and compiled in (":/symbols/<name>.svg"). Monochrome: every
// opaque pixel takes the tint. GUI thread only.
class SymbolIcons
{
public:
    // A square pixmap of logicalSize device-independent pixels, rendered at the device pixel ratio so that it
    // stays crisp on high-density screens. An unknown or empty name gives a null pixmap (drawn as no icon).
    static QPixmap Pixmap(const QString &name, int logicalSize, qreal devicePixelRatio, const QColor &tint);

    static bool Has(const QString &name);
    // The density a painter draws at: the real target's (a screen's backing store, or the picture a widget is
    // rendered into), so pixmaps made for it land one pixel on one pixel.
    static qreal PaintRatio(QPainter &painter);
    // The resource path of a name's SVG.
    static QString ResourcePath(const QString &name);
};
