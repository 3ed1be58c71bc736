#include "OpenboxTest.h"

#include "WaitUntil.h"

using namespace std::chrono_literals;

void OpenboxTest::SetUp()
{
    const QString display = qEnvironmentVariable("DISPLAY");
    ASSERT_TRUE(openbox.Start(display));
    hand = std::make_unique<XTestDriver>(display);
    ASSERT_TRUE(hand->IsOpen());
    // Neither None nor PointerRoot once openbox has settled.
    WaitUntil([&] { return hand->FocusedWindow() > 1; }, 5s);
}
