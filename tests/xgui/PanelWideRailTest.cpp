// A favorites rail longer than a laptop's 1280×800 screen (ctest runs these cases on such an Xvfb): with thirty
// favorites the panel still lies on the screen, clear of its edges, and the wheel turned over the rail brings
// its far end (the last favorite and the gear) into view, where the pointer finds them; the next show starts at
// the first favorite again. The
// same for a horizontal rail (too wide for the screen) and a vertical one (too tall). Pictures of the scrolled
// rails go to <build>/look.
#include "../ui/LookShots.h"
#include "OpenboxTest.h"
#include "PanelParts.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Panel/SectionsViewport.h"

#include <QApplication>
#include <QScreen>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

constexpr int Favorites = 30;
// X buttons 4 and 5 are one notch of the wheel up and down.
constexpr int WheelDown = 5;

struct Rail
{
    const char *Name;
    bool Horizontal;
};

void PrintTo(const Rail &rail, std::ostream *out) { *out << rail.Name; }

class PanelWideRailTest : public OpenboxTest, public testing::WithParamInterface<Rail>
{
protected:
    void SetUp() override
    {
        OpenboxTest::SetUp();
        if (HasFatalFailure())
            return;

        SeedFolderFavorites(home.Home(), Favorites);
        Settings::SetRailHorizontal(GetParam().Horizontal);
        Settings::SetDefaultExpandedSections(0);
        panel = std::make_unique<PopupPanel>();
    }

    void Show()
    {
        hand->MoveTo(640, 400);
        ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == QPoint(640, 400); }));
        panel->Show(false);
        ASSERT_TRUE(WaitUntil([&] { return panel->isVisible() && hand->FocusedWindow() == panel->winId(); }));
    }

    std::unique_ptr<PopupPanel> panel;
};

}

TEST_P(PanelWideRailTest, ThePanelLiesOnTheScreenAndTheWheelReachesTheLastFavorite)
{
    ASSERT_NO_FATAL_FAILURE(Show());
    PopupPanelView *view = panel->View;
    const QRect screen = panel->screen()->availableGeometry();
    ASSERT_EQ(screen, QRect(0, 0, 1280, 800));
    EXPECT_TRUE(screen.adjusted(8, 8, -8, -8).contains(panel->frameGeometry()))
        << panel->frameGeometry().x() << "," << panel->frameGeometry().y() << " " << panel->width() << "x"
        << panel->height();
    EXPECT_EQ(view->size(), panel->size());
    ASSERT_EQ(view->Rail->Icons.size(), Favorites);
    FavoriteIconView *last = view->Rail->Icons.last();
    ASSERT_NE(view->Rail->Gear, nullptr);
    const QWidget *gear = view->Rail->Gear;
    const QRect rail = OnScreen(view->RailViewport);
    EXPECT_TRUE(QRect(panel->frameGeometry()).contains(rail));
    ASSERT_TRUE(view->RailViewport->Overflows());
    // The rail's far end, its gear, lies beyond the panel's edge.
    EXPECT_FALSE(rail.contains(OnScreen(gear)));

    // Over the rail's middle, a notch at a time until the far end is whole in view.
    const QPoint over = rail.center();
    hand->MoveTo(over.x(), over.y());
    for (int notch = 0; notch < 100 && !rail.contains(OnScreen(gear)); ++notch) {
        const int before = view->RailViewport->Offset();
        hand->Click(WheelDown, 0);
        if (!WaitUntil([&] { return view->RailViewport->Offset() != before; }, 3s))
            break;
    }
    ASSERT_TRUE(rail.contains(OnScreen(gear))) << "offset " << view->RailViewport->Offset();
    ASSERT_TRUE(rail.contains(OnScreen(last)));
    // The sections stayed where they were, and the pointer finds the last favorite where it shows.
    EXPECT_EQ(view->Viewport->Offset(), 0);
    const QPoint center = OnScreen(last).center();
    hand->MoveTo(center.x(), center.y());
    EXPECT_TRUE(WaitUntil([&] { return QApplication::widgetAt(center) == last; }));
    const QRect frame = panel->frameGeometry();
    SaveLookShot(panel->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage(),
                 QStringLiteral("panel-rail-scrolled-%1").arg(QLatin1String(GetParam().Name)));

    // The next show begins at the first favorite.
    panel->HideNow();
    ASSERT_NO_FATAL_FAILURE(Show());
    EXPECT_EQ(view->RailViewport->Offset(), 0);
    EXPECT_TRUE(OnScreen(view->RailViewport).contains(OnScreen(view->Rail->Icons.first())));
}

INSTANTIATE_TEST_SUITE_P(Rails, PanelWideRailTest,
                         testing::Values(Rail { "Horizontal", true }, Rail { "Vertical", false }),
                         [](const testing::TestParamInfo<Rail> &info) { return std::string(info.param.Name); });
