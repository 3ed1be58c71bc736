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

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        const HoverRowView *row = Row();
        state.focusable = true;
        state.focused = row->IsFocused;
        state.hotTracked = row->IsHovered;
        if (row->IsExpandable) {
            state.expandable = true;
            state.expanded = row->IsHighlighted;
            state.collapsed = !row->IsHighlighted;
        }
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
        : QAccessibleWidget(icon, icon->Favorite.Type == FavoriteType::Separator ? QAccessible::Separator
                                                                                 : QAccessible::Button)
    {
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.focusable = role() == QAccessible::Button;
        return state;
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
