/*
 * Paints a mock of the popup panel from the current theme and settings, meant to sit beside the
 * preferences window. Each paint reads ThemeService and each setting it uses afresh, taking the
 * SettingsPreview value when one is set and the stored Settings value otherwise, so an update
 * after a preview changes is enough to show it. ShowNear places and shows the window without
 * giving it focus, and event records whether it was ever activated anyway.
 */
#include "PanelStandIn.h"

#include "Services/PanelFont.h"
#include "Services/RailGradients.h"
#include "Services/RailImages.h"
#include "Services/Settings.h"
#include "Services/SettingsPreview.h"
#include "Services/ThemeService.h"
#include "platform/HeifImage.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QScreen>

namespace {

QColor Paint(const ThemeColor &color) { return color.ToQColor(); }

}

// A frameless tool window that asks not to take focus. WA_ShowWithoutActivating keeps show from
// activating it, and the translucent background lets the rounded corners show what lies behind.
PanelStandIn::PanelStandIn()
    : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TranslucentBackground);
    setObjectName(QStringLiteral("panelStandIn"));
    resize(300, 420);
}

void PanelStandIn::ShowNear(QWidget *window)
{
    // Worked case: frame right 900, width 300, screen right 1100. Then x = 912, and 912 + 300
    // passes 1100, so x becomes frame.left − 312, but never left of the screen's left edge.
    QPoint at = QCursor::pos();
    if (window) {
        const QRect frame = window->frameGeometry();
        const QRect screen = window->screen() ? window->screen()->availableGeometry() : QRect();
        at = QPoint(frame.right() + 12, frame.top());
        if (screen.isValid() && at.x() + width() > screen.right())
            at.setX(std::max(screen.left(), frame.left() - width() - 12));
    }
    move(at);
    show();
    update();
}

bool PanelStandIn::event(QEvent *event)
{
    // Records activation for EverActive; the event still goes on to QWidget.
    if (event->type() == QEvent::WindowActivate)
        m_everActive = true;
    return QWidget::event(event);
}

void PanelStandIn::paintEvent(QPaintEvent *)
{
    const PanelTheme theme = ThemeService::Current();
    // Opacity is a percentage: 80 gives a painter opacity of 0.8 for everything drawn afterwards.
    const int opacity = SettingsPreview::PanelOpacity.value_or(Settings::PanelOpacity());
    const bool horizontal = SettingsPreview::RailHorizontal.value_or(Settings::RailHorizontal());
    const int icon = SettingsPreview::RailIconSize.value_or(Settings::RailIconSize());
    const QString style = SettingsPreview::RailStyle.value_or(Settings::RailStyle());
    const QString picture = SettingsPreview::RailImageName.value_or(Settings::RailImageName());
    const bool digits = SettingsPreview::ShowDigitHints.value_or(Settings::ShowDigitHints());

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(opacity / 100.0);
    QPainterPath outline;
    // Inset by half a pixel so the antialiased edge of the 12-pixel rounded outline stays inside
    // the widget.
    outline.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
    // A solid light or dark base first, then the theme's tint over it, so a translucent tint still
    // lands on an opaque ground.
    painter.fillPath(outline, theme.IsDark() ? QColor(30, 30, 34) : QColor(246, 246, 248));
    painter.fillPath(outline, Paint(theme.BackgroundTint()));
    // The clip keeps the rail and the rows inside the rounded corners.
    painter.setClipPath(outline);

    // Eight pixels of margin on each side of an icon: an icon size of 32 gives a 48-pixel rail.
    const int railThickness = icon + 16;
    const QRect rail = horizontal ? QRect(0, 0, width(), railThickness) : QRect(0, 0, railThickness, height());
    std::optional<QImage> railPicture;
    // A preset with no path, or no matching preset, leaves railPicture empty and falls through to
    // the gradient and then to the plain fill.
    if (const auto preset = RailImages::Find(picture); preset && RailImages::PathFor(*preset))
        railPicture = HeifImage::Decode(*RailImages::PathFor(*preset));
    if (railPicture) {
        painter.drawImage(rail, railPicture->scaled(rail.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else if (const auto gradient = RailGradients::Resolve(style)) {
        QLinearGradient fill(rail.topLeft(), horizontal ? rail.topRight() : rail.bottomLeft());
        fill.setColorAt(0, gradient->Start().ToQColor());
        fill.setColorAt(1, gradient->End().ToQColor());
        painter.fillRect(rail, fill);
    } else {
        painter.fillRect(rail, Paint(theme.ItemsBackground()));
    }
    for (int i = 0; i < 4; ++i) {
        // Slots are 8 pixels apart: with icon 32 their offsets are 8, 48, 88 and 128.
        const int offset = 8 + i * (icon + 8);
        const QRect slot = horizontal ? QRect(offset, 8, icon, icon) : QRect(8, offset, icon, icon);
        painter.setBrush(Paint(theme.Accent()));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(slot, 6, 6);
    }

    // The rows fill what the rail leaves, below it when horizontal and to its right otherwise,
    // with 12-pixel margins.
    const QRect content = horizontal ? rect().adjusted(12, railThickness + 10, -12, -12)
                                     : rect().adjusted(railThickness + 12, 12, -12, -12);
    const QFont base = PanelFont::Of(PanelFont::BaseSize());
    QFont heading = base;
    heading.setBold(true);
    const QColor text = theme.IsDark() ? QColor(235, 235, 240) : QColor(30, 30, 34);
    int y = content.top();
    const QStringList sections { QStringLiteral("Clipboard"), QStringLiteral("Snippets"), QStringLiteral("Websites") };
    for (const QString &section : sections) {
        painter.setFont(heading);
        painter.setPen(text);
        // Line heights come from font metrics, so a larger panel font spaces the rows further
        // apart.
        const int line = QFontMetrics(heading).height() + 6;
        painter.drawText(QRect(content.left(), y, content.width(), line), Qt::AlignVCenter, section);
        y += line;
        painter.setFont(base);
        const int row = QFontMetrics(base).height() + 8;
        for (int i = 1; i <= 3; ++i) {
            const QRect rowRect(content.left(), y, content.width(), row - 2);
            // Only the first row of the first section is highlighted, standing for the selected
            // item.
            painter.fillRect(rowRect, i == 1 && section == sections.first() ? Paint(theme.Highlight())
                                                                           : Paint(theme.ItemsBackground()));
            painter.setPen(text);
            // With digit hints on, the title starts with the row number, for example "1  Clipboard
            // item 1".
            const QString title = (digits ? QString::number(i) + QStringLiteral("  ") : QString()) + section
                + QStringLiteral(" item ") + QString::number(i);
            painter.drawText(rowRect.adjusted(8, 0, -8, 0), Qt::AlignVCenter, title);
            y += row;
        }
        y += 8;
    }
}
