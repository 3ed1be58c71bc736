// The sections' viewport under the events a wheel and a touchpad send: whole notches, the small steps of a
// high-resolution wheel that add up, a touchpad's pixels, and nothing at all when the content fits.
#include "TempHome.h"
#include "TestImages.h"

#include "Services/PanelFont.h"
#include "Services/ThemeService.h"
#include "UI/Panel/PanelLayout.h"
#include "UI/Panel/SectionGeometry.h"
#include "UI/Panel/SectionsViewport.h"

#include <QApplication>
#include <QPainter>
#include <QWheelEvent>

#include <optional>
#include <string>
#include <utility>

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

// The thumb that shows where the content is: at every offset, the rounded shape a direct drawing would make.
TEST(SectionsViewport, TheThumbIsDrawnWhereTheOffsetPutsIt)
{
    TempHome home;
    SectionsViewport viewport;
    viewport.resize(280, 200);
    viewport.SetContentSize(QSize(280, 1013));
    QWidget *indicator = nullptr;
    for (QWidget *child : viewport.findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (child != viewport.Content())
            indicator = child;
    }
    ASSERT_NE(indicator, nullptr);
    // The same viewport with nothing to scroll shows no thumb.
    SectionsViewport bare;
    bare.resize(viewport.size());
    bare.SetContentSize(QSize(280, 100));
    // The thumb's own place at either end, worked out from this geometry: the indicator keeps 8 px from each end,
    // a track of 200 - 2 x 8 = 184 px, and the thumb is 184 x 200 / 1013 = 36.3 px of it. At the top it spans 8 to
    // 44.3, at the end (1013 - 200 = 813) 184 - 36.3 + 8 = 155.7 to 192: 37 rows touched either way. It is 4 px
    // wide and 1 px in from the right edge, so column 276 runs down its middle.
    struct Case
    {
        double offset;
        std::optional<std::pair<int, int>> rows; // the first row the thumb touches, and how many it touches
    };
    const Case cases[] = {
        { 0, std::pair(8, 37) }, { 137, {} }, { 333, {} }, { 500, {} }, { 813, std::pair(155, 37) },
    };
    for (const auto &[offset, rows] : cases) {
        SCOPED_TRACE(offset);
        viewport.ScrollTo(offset);
        ASSERT_FALSE(indicator->isHidden());
        const QImage painted = viewport.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        const QImage plain = bare.grab().toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (rows) {
            std::optional<std::pair<int, int>> touched;
            for (int y = 0; y < painted.height(); ++y) {
                if (TestImages::LargestDifference(painted.copy(276, y, 1, 1), plain.copy(276, y, 1, 1)).first <= 2)
                    continue;
                if (!touched)
                    touched = std::pair(y, 0);
                touched->second = y - touched->first + 1;
            }
            EXPECT_EQ(touched, rows);
        }
        QImage expected = plain;
        const std::optional<std::pair<double, double>> thumb
            = PanelLayout::IndicatorThumb(viewport.Offset(), 1013, viewport.height(), indicator->height());
        ASSERT_TRUE(thumb);
        {
            QPainter painter(&expected);
            painter.translate(indicator->pos());
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setPen(Qt::NoPen);
            const PanelTheme theme = ThemeService::Current();
            painter.setBrush(theme.Accent().WithAlpha(theme.IsDark() ? 0.6f : 0.5f).ToQColor());
            const qreal radius = indicator->width() / 2.0;
            painter.drawRoundedRect(QRectF(0, thumb->first, indicator->width(), thumb->second), radius, radius);
        }
        // A copy rounds once more than a direct fill.
        EXPECT_LE(TestImages::LargestDifference(painted, expected).first, 2);
    }
}
