#pragma once

#include "QuietOpenbox.h"
#include "TempHome.h"
#include "XTestDriver.h"

#include <memory>

// A case under openbox on the display in DISPLAY, with XTest as the user's hand. openbox manages windows and has
// put the keyboard on a window of its own before the case begins: a panel shown earlier would lose it then.
class OpenboxTest : public TempHomeTest
{
protected:
    void SetUp() override;

    QuietOpenbox openbox;
    std::unique_ptr<XTestDriver> hand;
};
