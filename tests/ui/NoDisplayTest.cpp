#include "FakeAccessibility.h"
#include "TempHome.h"

#include "Services/GlobalHotkeyService.h"
#include "Services/Settings.h"
#include "Services/TriggerService.h"
#include "platform/EventTap.h"
#include "platform/x11/X11Accessibility.h"

#include <gtest/gtest.h>

namespace {

// Offscreen, without DISPLAY: every X11 path is a quiet no-op.
class NoDisplayTest : public TempHomeTest
{
protected:
    NoDisplayTest()
        : m_display(qgetenv("DISPLAY"))
    {
        qunsetenv("DISPLAY");
    }
    ~NoDisplayTest() override
    {
        if (!m_display.isEmpty())
            qputenv("DISPLAY", m_display);
    }

private:
    QByteArray m_display;
};

TEST_F(NoDisplayTest, NothingIsGrabbedAndNothingFails)
{
    EXPECT_FALSE(X11Accessibility::CheckSession());
    EXPECT_EQ(EventTap::PointerLocation(), QPointF(0, 0));
    EXPECT_GT(EventTap::ScreenPixelRatio(), 0.0);

    // Even when told it is trusted, the service finds no display to grab on.
    FakeAccessibility accessibility(true);
    Settings::SetTriggerMouseButton(3);
    Settings::SetTriggerHotkey({ 49, 2048 });
    TriggerService service;
    service.OnTrigger = [] {};
    service.Start();
    service.RetryTap();
    EXPECT_FALSE(service.HasTap());
    EXPECT_FALSE(GlobalHotkeyService::IsRegistered());
    service.Stop();
    service.Dispose();
}

}
