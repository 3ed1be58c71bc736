/*
 * Forwards a pop-up's highlighted title and the hiding of its list to the two stored callbacks.
 * With no pop-up it connects nothing, and either callback may be left empty.
 */
#include "UI/Preferences/PreviewMenuDelegate.h"

#include "UI/Widgets/PreviewPopup.h"

PreviewMenuDelegate::PreviewMenuDelegate(PreviewPopup *popup, std::function<void(const QString &)> itemHighlighted,
                                         std::function<void()> menuClosed, QObject *parent)
    : QObject(parent)
    , ItemHighlighted(std::move(itemHighlighted))
    , MenuClosed(std::move(menuClosed))
{
    if (!popup)
        return;
    connect(popup, &QComboBox::textHighlighted, this, [this](const QString &title) {
        // The callbacks are public members and may be cleared later, so each signal checks them
        // again.
        if (ItemHighlighted)
            ItemHighlighted(title);
    });
    connect(popup, &PreviewPopup::PopupHidden, this, [this] {
        if (MenuClosed)
            MenuClosed();
    });
}
