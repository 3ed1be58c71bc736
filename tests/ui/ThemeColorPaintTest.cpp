/*
 * Sets the application palette's Highlight and checks that ThemeService::Current takes its colours
 * from it on every call. The accent equals the highlight colour. The highlight keeps that RGB at
 * 0.28 alpha. The background tint is fully transparent. The saved palette is put back at the end.
 */
#include "TempHome.h"

#include "Services/ThemeService.h"

#include <QGuiApplication>
#include <QPalette>

#include <gtest/gtest.h>

namespace {

class ThemeColorPaintTest : public TempHomeTest
{
};

TEST_F(ThemeColorPaintTest, SystemAccentFollowsThePalette)
{
    const QPalette saved = QGuiApplication::palette();
    QPalette palette = saved;
    palette.setColor(QPalette::Highlight, QColor(10, 200, 30));
    QGuiApplication::setPalette(palette);

    const PanelTheme first = ThemeService::Current();
    const QColor highlight = first.Highlight().ToQColor();
    EXPECT_EQ(highlight.rgb(), QColor(10, 200, 30).rgb());
    EXPECT_NEAR(highlight.alphaF(), 0.28, 1e-4);
    EXPECT_EQ(first.Accent().ToQColor(), QColor(10, 200, 30));
    EXPECT_EQ(first.BackgroundTint().ToQColor().alpha(), 0);

    palette.setColor(QPalette::Highlight, QColor(200, 20, 90));
    QGuiApplication::setPalette(palette);
    // A second palette change shows up in the next call, with no reload or notification in
    // between.
    EXPECT_EQ(ThemeService::Current().Accent().ToQColor(), QColor(200, 20, 90));
    QGuiApplication::setPalette(saved);
}

}
