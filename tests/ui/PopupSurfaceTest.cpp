#include "UI/Panel/PopupSurface.h"

#include <QPainter>
#include <QWidget>
#include <QWindow>
#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

// Every pixel the antialiased rounded shape touches, from a drawing of the whole shape, row by row.
QRegion TouchedPixels(const QSize &size, qreal radius)
{
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    drawn.fill(Qt::transparent);
    QPainter painter(&drawn);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    painter.drawRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), radius, radius);
    painter.end();
    QRegion touched;
    for (int y = 0; y < size.height(); ++y) {
        int run = -1;
        for (int x = 0; x <= size.width(); ++x) {
            const bool inside = x < size.width() && qAlpha(drawn.pixel(x, y)) != 0;
            if (inside && run < 0)
                run = x;
            if (!inside && run >= 0) {
                touched += QRect(run, y, x - run, 1);
                run = -1;
            }
        }
    }
    return touched;
}
}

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
    // On the native window, so the widgets inside paint under a plain rectangle rather than the mask.
    EXPECT_TRUE(window.mask().isEmpty());
    const QRegion mask = window.windowHandle()->mask();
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
    EXPECT_TRUE(window.windowHandle()->mask().contains(QPoint(199, 50)));
    EXPECT_FALSE(window.windowHandle()->mask().contains(QPoint(199, 99)));
    surface->Move(QPoint(10, 10));
    EXPECT_EQ(window.geometry(), QRect(10, 10, 200, 100));

    // A hidden window's size may change many times (a relayout while hidden): the mask follows the size it shows
    // at, made when it is about to show.
    window.hide();
    window.resize(300, 150);
    window.resize(260, 140);
    EXPECT_EQ(window.windowHandle()->mask(), TouchedPixels(QSize(200, 100), 10));
    surface->PrepareToShow();
    EXPECT_EQ(window.windowHandle()->mask(), TouchedPixels(QSize(260, 140), 10));
}

// The mask is made from the corners only; it holds exactly the pixels a drawing of the whole shape touches.
TEST(PopupSurface, TheMaskHoldsEveryPixelTheShapeTouches)
{
    const struct
    {
        QSize Size;
        qreal Radius;
    } cases[] = {
        { { 412, 884 }, 12 }, { { 120, 80 }, 10 }, { { 61, 40 }, 6.5 }, { { 30, 900 }, 12 },
        { { 25, 25 }, 12 },   { { 20, 9 }, 12 },   { { 50, 50 }, 0.4 }, { { 1, 1 }, 12 },
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2, radius %3").arg(c.Size.width()).arg(c.Size.height()).arg(c.Radius).toStdString());
        QWidget window(nullptr, Qt::FramelessWindowHint);
        auto *surface = new PopupSurface(&window, c.Radius);
        window.setGeometry(QRect(QPoint(10, 10), c.Size));
        surface->PrepareToShow();
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->mask(), TouchedPixels(c.Size, c.Radius));
    }
}
