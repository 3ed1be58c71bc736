/*
 * Holds the shared do-nothing action, built once on first use and returned by reference.
 */
#include "UI/Panel/PanelItem.h"

const std::function<void()> &PanelItemAction::NoOp()
{
    static const std::function<void()> nothing = [] {};
    return nothing;
}
