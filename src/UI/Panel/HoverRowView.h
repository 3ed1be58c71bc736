#pragma once

#include <QAccessible>
#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

class PanelMenu;

// Every row, section header and inline button of the panel, and the rail's round buttons: a rounded background
// that lights up on hover and keyboard focus, a click on left-button release inside, and an optional context
// menu. Its contents are painted by PaintContent over the background.
class HoverRowView : public QWidget
{
    Q_OBJECT

public:
    explicit HoverRowView(qreal cornerRadius, QWidget *parent = nullptr);

    std::function<void()> Clicked;
    std::function<void(bool hovered)> HoverChanged;
    // Asked for a new menu each time one is wanted; nullptr for none.
    std::function<std::unique_ptr<PanelMenu>()> MenuProvider;
    std::function<void(QPainter &)> PaintContent;

    bool IsHovered = false;
    bool IsFocused = false;
    // Marks the header of an expanded section.
    bool IsHighlighted = false;

    // What a screen reader is told: the role. The name and description are the widget's accessible ones.
    QAccessible::Role AccessibleRole = QAccessible::Button;

    // The text the row shows, also its accessible name; setting it repaints.
    void SetTitle(const QString &title);
    const QString &Title() const { return m_title; }

    // The menu with its top-left corner at the row's bottom-left (keyboard navigation).
    void ShowContextMenu();
    // A new menu from MenuProvider, or nullptr when there is none or it is empty.
    std::unique_ptr<PanelMenu> ContextMenu() const;
    // Where a menu opened from the keyboard puts its top-left corner: the row's bottom-left, in global coordinates.
    QPoint ContextMenuOrigin() const;
    // Recomputes the background from the three flags and the current theme, and repaints.
    void UpdateBackground();

    // A plain-text tooltip (outside text is never shown as rich text); empty for none.
    void SetToolTipText(const QString &text);
    const QString &ToolTipText() const { return m_toolTip; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void SetHovered(bool hovered);

    qreal m_radius;
    QColor m_background = Qt::transparent;
    QString m_toolTip;
    QString m_title;
};
