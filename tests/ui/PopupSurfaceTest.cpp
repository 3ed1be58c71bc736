#include "UI/Panel/PopupSurface.h"

#include <QWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

TEST(PopupSurface, WithoutACompositorTheWindowIsMaskedToItsRoundedShape)
{
    QWidget window(nullptr, Qt::FramelessWindowHint);
    auto *surface = new PopupSurface(&window, 10);
    EXPECT_EQ(PopupSurface::Of(&window), surface);
    EXPECT_EQ(PopupSurface::Of(nullptr), nullptr);
    // The offscreen platform has no compositing manager.
    EXPECT_FALSE(surface->Translucent());
    EXPECT_FALSE(window.testAttribute(Qt::WA_TranslucentBackground));

    window.setGeometry(40, 40, 120, 80);
    surface->PrepareToShow();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    const QRegion mask = window.mask();
    EXPECT_FALSE(mask.contains(QPoint(0, 0)));
    EXPECT_FALSE(mask.contains(QPoint(119, 79)));
    EXPECT_TRUE(mask.contains(QPoint(60, 40)));
    EXPECT_TRUE(mask.contains(QPoint(0, 40)));
    EXPECT_TRUE(mask.contains(QPoint(60, 0)));
    // The antialiased edge pixel of a corner stays, so the soft edge can blend.
    EXPECT_TRUE(mask.contains(QPoint(3, 2)));
    EXPECT_FALSE(mask.contains(QPoint(1, 1)));

    surface->SetGeometry(QRect(50, 60, 200, 100));
    EXPECT_EQ(window.geometry(), QRect(50, 60, 200, 100));
    EXPECT_TRUE(window.mask().contains(QPoint(199, 50)));
    EXPECT_FALSE(window.mask().contains(QPoint(199, 99)));
    surface->Move(QPoint(10, 10));
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 100));
}
