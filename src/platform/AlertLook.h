#pragma once

#include "platform/DialogService.h"

#include <QIcon>
#include <QString>

class QFont;
class QStyle;
class QLabel;
class QScreen;

// What every alert shares, whichever dialog shows it: a bold message, the application's icon where the style
// names none, and a path on a line of its own that is never broken (shortened in its middle only when the
// screen is narrower than it). Main thread only.
namespace AlertLook {

constexpr int IconSize = 64;

void MakeBold(QLabel *message);
// The style's standard icon, or for the default style the application's; null when there is none.
QIcon IconFor(DialogService::AlertStyle alertStyle, const QStyle *style);
// The width a label needs to lay `text` out on one line.
int LineWidth(const QString &text, const QFont &font);
// `path` as shown; empty for none.
QString UnbrokenPath(const QString &path, const QFont &font, const QScreen *screen);

}
