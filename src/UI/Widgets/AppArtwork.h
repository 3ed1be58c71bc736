#pragma once

#include "UI/Widgets/StatusTitle.h"

#include <QColor>
#include <QIcon>
#include <QPixmap>

// The program's own pictures: the application icon and the tray symbol (a cursor arrow with rays), drawn from
// the SVG files in the resources, and the status icon with its badge.
namespace AppArtwork {

QIcon ApplicationIcon();
// The tray symbol at `size` pixels (device-independent), every opaque pixel in `tint`.
QPixmap TraySymbol(const QColor &tint, int size, qreal devicePixelRatio = 1.0);
// The tray icon: the symbol with the badge of `title` in its lower right corner.
QIcon StatusIcon(const StatusTitle &title);

}
