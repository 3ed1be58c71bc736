// The sections' viewport under the events a wheel and a touchpad send: whole notches, the small steps of a
// high-resolution wheel that add up, a touchpad's pixels, and nothing at all when the content fits.
#include "TempHome.h"

#include "Services/PanelFont.h"
#include "UI/Panel/SectionGeometry.h"
#include "UI/Panel/SectionsViewport.h"

#include <QApplication>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace {

// Sends what Qt delivers for one wheel or touchpad event over the viewport's centre; whether it was taken.
bool Wheel(SectionsViewport &viewport, QPoint pixels, QPoint angle)
{
    const QPointF at = QRectF(viewport.rect()).center();
    QWheelEvent event(at, viewport.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                      false);
    QApplication::sendEvent(&viewport, &event);
    return event.isAccepted();
}

}

TEST(SectionsViewport, WheelAndTouchpadMoveTheContentWithinItsRange)
{
    TempHome home;
    SectionsViewport viewport;
    viewport.resize(280, 200);
    viewport.SetContentSize(QSize(280, 1000));
    const double notch = QApplication::wheelScrollLines() * SectionGeometry::RowHeight(PanelFont::BaseSize());

    EXPECT_TRUE(Wheel(viewport, {}, QPoint(0, -120)));
    EXPECT_EQ(viewport.Offset(), int(notch));
    EXPECT_EQ(viewport.Content()->y(), -int(notch));
    // Eighths of a notch add up to one.
    for (int i = 0; i < 8; ++i)
        Wheel(viewport, {}, QPoint(0, -15));
    EXPECT_EQ(viewport.Offset(), int(2 * notch));
    // A touchpad's pixels are taken as they are.
    Wheel(viewport, QPoint(0, 30), QPoint(0, 24));
    EXPECT_EQ(viewport.Offset(), int(2 * notch) - 30);
    // The ends hold.
    for (int i = 0; i < 20; ++i)
        Wheel(viewport, {}, QPoint(0, -120));
    EXPECT_EQ(viewport.Offset(), 800);
    Wheel(viewport, QPoint(0, 5000), QPoint(0, 5000));
    EXPECT_EQ(viewport.Offset(), 0);

    // Contents that fit leave the wheel to the views beneath.
    viewport.SetContentSize(QSize(280, 150));
    EXPECT_FALSE(viewport.Overflows());
    EXPECT_FALSE(Wheel(viewport, {}, QPoint(0, -120)));
    EXPECT_EQ(viewport.Offset(), 0);
}

TEST(SectionsViewport, AHorizontalStripScrollsByTheWheelsEitherTurn)
{
    TempHome home;
    SectionsViewport viewport(nullptr, Qt::Horizontal);
    viewport.resize(600, 48);
    viewport.SetContentSize(QSize(1292, 48));
    viewport.SetNotchStep(40);

    // The wheel's usual turn, then a sideways one, a notch each; then a touchpad's sideways pixels.
    EXPECT_TRUE(Wheel(viewport, {}, QPoint(0, -120)));
    EXPECT_EQ(viewport.Offset(), 40);
    EXPECT_EQ(viewport.Content()->pos(), QPoint(-40, 0));
    EXPECT_TRUE(Wheel(viewport, {}, QPoint(-120, 0)));
    EXPECT_EQ(viewport.Offset(), 80);
    Wheel(viewport, QPoint(25, 0), QPoint(24, 0));
    EXPECT_EQ(viewport.Offset(), 55);
    for (int i = 0; i < 30; ++i)
        Wheel(viewport, {}, QPoint(0, -120));
    EXPECT_EQ(viewport.Offset(), 1292 - 600);

    // Turned upright (the rail's other orientation), it starts again at the beginning.
    viewport.SetOrientation(Qt::Vertical);
    EXPECT_EQ(viewport.Offset(), 0);
    EXPECT_FALSE(viewport.Overflows());
}
