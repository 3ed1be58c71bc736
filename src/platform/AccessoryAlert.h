#pragma once

#include "platform/DialogService.h"

// The alert of a small question that needs an answer typed or chosen (a name, a duration): a bold message, the
// informative text, the accessory at its own size and the buttons in the given order. The first button is the
// default (Return), Escape chooses the last, and the accessory's first text field starts with the focus.
// Texts are plain text. Main thread only.
class AccessoryAlert
{
public:
    // Runs modally; the answer is DialogService::FirstButton + the chosen button's index. The accessory is
    // handed back unparented.
    static int Run(const DialogService::Alert &alert);
};
