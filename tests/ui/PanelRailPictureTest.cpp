// The rail's background picture in the real content view: the HEIC resource is decoded by our own reader, once
// per picture and size, and the rail shows it.
#include "LookShots.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Panel/RailPictureCache.h"
#include "platform/Bundle.h"

#include <QImage>
#include <QSet>

#include <gtest/gtest.h>

namespace {

// The distinct colours in the middle third of the rail's length, clear of its buttons at either end.
int RailColours(PopupPanelView &view)
{
    const QImage image = view.grab().toImage();
    QRect rail = view.Rail->geometry().adjusted(2, 2, -2, -2);
    if (rail.width() > rail.height())
        rail.adjust(rail.width() / 3, 0, -rail.width() / 3, 0);
    else
        rail.adjust(0, rail.height() / 3, 0, -rail.height() / 3);
    const qreal ratio = image.devicePixelRatio();
    QSet<QRgb> colours;
    for (int y = rail.top(); y <= rail.bottom(); y += 2)
        for (int x = rail.left(); x <= rail.right(); x += 2)
            colours.insert(image.pixel(int(x * ratio), int(y * ratio)));
    return int(colours.size());
}

class PanelRailPictureTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
        RailPictureCache::Shared().ClearForTesting();
    }
    void TearDown() override { RailPictureCache::Shared().ClearForTesting(); }
};

}

TEST_F(PanelRailPictureTest, AChosenPictureIsPaintedOnTheRail)
{
    PopupPanelView plain;
    plain.PrepareForShow();

    // Without a picture the rail is one colour: the measure below tells the two apart.
    EXPECT_LE(RailColours(plain), 2);

    Settings::SetRailImageName(QStringLiteral("Alps"));
    PopupPanelView view;
    view.PrepareForShow();
    EXPECT_EQ(view.AppliedRailImage, QStringLiteral("Alps"));
    int colours = 0;
    EXPECT_TRUE(WaitUntil([&] { return (colours = RailColours(view)) > 20; })) << colours;
    SaveLookShot(view.grab().toImage(), QStringLiteral("panel-rail-picture-alps"));

    // Shown again at the same size: no second decode.
    view.PrepareForShow();
    view.PrepareForShow();
    EXPECT_GT(RailColours(view), 20);
    EXPECT_EQ(RailPictureCache::Shared().DecodeCount(), 1);
}
