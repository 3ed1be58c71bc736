/*
 * Implements the painted panel row: enter and leave events set IsHovered, UpdateBackground turns
 * the three flags and the current theme into a background colour, and paintEvent draws that colour
 * as a rounded rectangle before handing the painter to PaintContent. A click fires on a
 * left-button release inside the row. A context menu comes from MenuProvider, either on a right
 * press at the pointer or from the keyboard at the row's bottom-left. The constructor registers
 * the panel's accessibility factory.
 */
#include "UI/Panel/HoverRowView.h"

#include "Services/ThemeService.h"
#include "UI/Panel/PanelAccessibility.h"
#include "UI/Panel/PanelMenu.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTextDocument>

HoverRowView::HoverRowView(qreal cornerRadius, QWidget *parent)
    : QWidget(parent)
    , m_radius(cornerRadius)
{
    // Keyboard focus among rows is kept in IsFocused by the panel, so Qt's own focus never lands
    // on a row.
    setFocusPolicy(Qt::NoFocus);
    setAutoFillBackground(false);
    // Install returns at once after its first call, so only the first row built registers the
    // factory.
    PanelAccessibility::Install();
}

void HoverRowView::SetTitle(const QString &title)
{
    // An unchanged title skips both the accessible-name update and the repaint.
    if (title == m_title)
        return;
    m_title = title;
    setAccessibleName(title);
    update();
}

void HoverRowView::ShowContextMenu()
{
    // The menu is owned here and destroyed once Exec returns.
    if (const std::unique_ptr<PanelMenu> menu = ContextMenu())
        menu->Exec(ContextMenuOrigin());
}

std::unique_ptr<PanelMenu> HoverRowView::ContextMenu() const
{
    // With no provider, a null menu or an empty one, callers show nothing, and a right press then
    // goes on to the parent.
    if (!MenuProvider)
        return nullptr;
    std::unique_ptr<PanelMenu> menu = MenuProvider();
    if (!menu || menu->IsEmpty())
        return nullptr;
    return menu;
}

QPoint HoverRowView::ContextMenuOrigin() const { return mapToGlobal(QPoint(0, height())); }

void HoverRowView::UpdateBackground()
{
    const PanelTheme theme = ThemeService::Current();
    QColor color = Qt::transparent;
    // Hover or focus wins over the highlight: a hovered header of an expanded section shows the
    // highlight colour, not the accent tint.
    if (IsHovered || IsFocused)
        color = theme.Highlight().ToQColor();
    else if (IsHighlighted)
        color = theme.Accent().WithAlpha(0.14f).ToQColor();
    m_background = color;
    update();
}

void HoverRowView::SetToolTipText(const QString &text)
{
    m_toolTip = text;
    // The plain text is escaped and wrapped before it becomes the Qt tooltip, and m_toolTip keeps
    // the plain form for screen readers.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

void HoverRowView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    // A fully transparent background draws nothing, so rows that are not lit up paint only their
    // content.
    if (m_background.alpha() > 0) {
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(m_background);
        painter.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
        // Antialiasing is turned off again so that PaintContent starts in the same state whether
        // or not a background was drawn.
        painter.setRenderHint(QPainter::Antialiasing, false);
    }
    if (PaintContent)
        PaintContent(painter);
}

void HoverRowView::enterEvent(QEnterEvent *) { SetHovered(true); }

void HoverRowView::leaveEvent(QEvent *) { SetHovered(false); }

void HoverRowView::SetHovered(bool hovered)
{
    IsHovered = hovered;
    UpdateBackground();
    // A copy is called, so the handler may replace HoverChanged without destroying the function
    // that is running.
    if (const std::function<void(bool)> changed = HoverChanged)
        changed(hovered);
}

void HoverRowView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::LeftButton) {
        // Accepting the press makes this row the receiver of the release.
        event->accept();
        return;
    }
    if (event->button() == Qt::RightButton) {
        if (const std::unique_ptr<PanelMenu> menu = ContextMenu()) {
            event->accept();
            menu->Exec(event->globalPosition().toPoint());
            return;
        }
    }
    // Ignored presses propagate to the parent widget.
    event->ignore();
}

void HoverRowView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    event->accept();
    const QPointF point = event->position();
    // The bounds are half-open: on a row 100 wide, a release at x = 100 is outside. Releasing
    // after dragging off the row therefore cancels the click.
    const bool inside = point.x() >= 0 && point.x() < width() && point.y() >= 0 && point.y() < height();
    if (!inside)
        return;
    // The click may rebuild the view that holds this row; nothing of the row is touched afterwards.
    if (const std::function<void()> clicked = Clicked)
        clicked();
}
