#include "UI/Panel/PanelAccessibility.h"

#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/HoverRowView.h"

#include <QAccessibleWidget>

namespace {

// A row, a section header, an inline button or a round rail button. The panel moves its keyboard focus among
// rows without giving them Qt's focus, so the focus a reader is told of is the row's own.
class HoverRowAccessible final : public QAccessibleWidget
{
public:
    explicit HoverRowAccessible(HoverRowView *row)
        : QAccessibleWidget(row, row->AccessibleRole)
    {
    }

    QAccessible::Role role() const override { return Row()->AccessibleRole; }

    // Qt falls back to the tooltip, which is rich text (a paragraph of HTML) to wrap long lines: a reader is
    // told the plain text the tooltip was made from.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return Row()->ToolTipText();
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const HoverRowView *row = Row();
        state.focusable = true;
        state.focused = row->IsFocused;
        state.hotTracked = row->IsHovered;
        // A section header says whether it is expanded in its name, not in the expanded and collapsed states: Qt's
        // bridge to the accessibility bus never announces a change of those two, so a screen reader, which keeps
        // what it has read until it is told otherwise, went on calling a collapsed section "expanded". A change of
        // name is announced.
        return state;
    }

    QStringList actionNames() const override
    {
        QStringList names = QAccessibleWidget::actionNames();
        if (Row()->Clicked)
            names.prepend(pressAction());
        return names;
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction()) {
            QAccessibleWidget::doAction(actionName);
            return;
        }
        // The click may rebuild the view that holds the row.
        if (const std::function<void()> clicked = Row()->Clicked)
            clicked();
    }

private:
    HoverRowView *Row() const { return static_cast<HoverRowView *>(widget()); }
};

// A favorite on the rail is a button named for the favorite; a separator only separates.
class FavoriteAccessible final : public QAccessibleWidget
{
public:
    explicit FavoriteAccessible(FavoriteIconView *icon)
        : QAccessibleWidget(
            icon, icon->Favorite.Type == FavoriteType::Separator ? QAccessible::Separator : QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = role() == QAccessible::Button;
        return state;
    }

    // The tooltip is the favorite's name as rich text; the description is that name as plain text.
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Description && widget()->accessibleDescription().isEmpty())
            return static_cast<const FavoriteIconView *>(widget())->Favorite.Name;
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface *PanelViews(const QString &className, QObject *object)
{
    if (className == QLatin1String("HoverRowView"))
        return new HoverRowAccessible(static_cast<HoverRowView *>(object));
    if (className == QLatin1String("FavoriteIconView"))
        return new FavoriteAccessible(static_cast<FavoriteIconView *>(object));
    return nullptr;
}

}

void PanelAccessibility::Install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    QAccessible::installFactory(&PanelViews);
}
