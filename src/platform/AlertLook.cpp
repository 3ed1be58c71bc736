#include "platform/AlertLook.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QStyle>

namespace {

// Room the alert keeps beside its text (icon column, margins) on the narrowest screens.
constexpr int ScreenMargin = 200;

}

namespace AlertLook {

void MakeBold(QLabel *message)
{
    QFont bold = message->font();
    bold.setBold(true);
    message->setFont(bold);
}

QIcon IconFor(DialogService::AlertStyle alertStyle, const QStyle *style)
{
    switch (alertStyle) {
    case DialogService::AlertStyle::Informational: return style->standardIcon(QStyle::SP_MessageBoxInformation);
    case DialogService::AlertStyle::Warning: return style->standardIcon(QStyle::SP_MessageBoxWarning);
    case DialogService::AlertStyle::Critical: return style->standardIcon(QStyle::SP_MessageBoxCritical);
    case DialogService::AlertStyle::Default: break;
    }
    return QGuiApplication::windowIcon();
}

int LineWidth(const QString &text, const QFont &font)
{
    // The bounding box, not the advance: a label wraps by it, and a glyph's overhang counts there.
    return QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft, text).width() + 1;
}

QString UnbrokenPath(const QString &path, const QFont &font, const QScreen *screen)
{
    if (path.isEmpty() || !screen)
        return path;
    const int room = screen->availableGeometry().width() - ScreenMargin;
    return QFontMetrics(font).elidedText(path, Qt::ElideMiddle, room);
}

}
