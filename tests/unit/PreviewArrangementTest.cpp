#include "UI/Preferences/PreviewArrangement.h"

#include <gtest/gtest.h>

namespace {

// The preferences window as openbox frames it (940 × 580 inside a title bar and borders), its tab bar and the
// Appearance tab's controls, relative to the frame.
const QSize Frame(942, 605);
const QList<QRect> KeepClear { QRect(11, 35, 920, 28), QRect(21, 63, 440, 460) };

struct Case
{
    const char *Name;
    QRect Available;
    QRect Window;
    QSize Panel;
    QPoint WindowAt;
    QPoint PanelAt;
    bool Overlaps;
};

TEST(PreviewArrangement, ThePanelNeverHidesTheWindowWhereThereIsRoom)
{
    const Case cases[] = {
        // Centred on 1280 px neither side has the panel's width: the window moves left just enough.
        { "1280, centred", QRect(0, 0, 1280, 800), QRect(QPoint(169, 97), Frame), QSize(320, 500), QPoint(6, 97),
          QPoint(960, 97), false },
        // The same from the other side: a window near the right edge moves right only as far as needed.
        { "1280, room on the left", QRect(0, 0, 1280, 800), QRect(QPoint(300, 97), Frame), QSize(320, 500),
          QPoint(332, 97), QPoint(0, 97), false },
        // 1920 px: beside the centred window, which stays.
        { "1920, centred", QRect(0, 0, 1920, 1080), QRect(QPoint(489, 237), Frame), QSize(320, 500), QPoint(489, 237),
          QPoint(1443, 237), false },
        // A panel taller than the room below the window's top goes up, staying on the screen.
        { "tall panel", QRect(0, 24, 1920, 1056), QRect(QPoint(489, 700), Frame), QSize(320, 900), QPoint(489, 475),
          QPoint(1443, 180), false },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const PreviewArrangement arranged = PreviewArrangement::For(c.Window, c.Panel, c.Available, KeepClear);
        EXPECT_EQ(arranged.WindowTopLeft, c.WindowAt);
        EXPECT_EQ(arranged.PanelTopLeft, c.PanelAt);
        EXPECT_EQ(arranged.Overlaps, c.Overlaps);
        const QRect window(arranged.WindowTopLeft, c.Window.size());
        const QRect panel(arranged.PanelTopLeft, c.Panel);
        EXPECT_TRUE(c.Available.contains(window));
        EXPECT_TRUE(c.Available.contains(panel));
        EXPECT_FALSE(window.intersects(panel));
    }
}

TEST(PreviewArrangement, OnANarrowScreenThePanelCoversTheLeastAndNeverTheKeptAreas)
{
    const QRect available(0, 0, 1024, 768);
    const PreviewArrangement arranged
        = PreviewArrangement::For(QRect(QPoint(41, 81), Frame), QSize(400, 560), available, KeepClear);
    const QRect window(arranged.WindowTopLeft, Frame);
    const QRect panel(arranged.PanelTopLeft, QSize(400, 560));
    EXPECT_TRUE(available.contains(window));
    EXPECT_TRUE(available.contains(panel));
    EXPECT_EQ(window.left(), 0) << "the window at one edge";
    EXPECT_EQ(panel.right(), 1023) << "the panel at the other";
    EXPECT_TRUE(arranged.Overlaps);
    for (const QRect &kept : KeepClear)
        EXPECT_FALSE(panel.intersects(kept.translated(window.topLeft())));

    // A panel too big to miss the kept areas still goes where it covers the least, on the screen.
    const PreviewArrangement crowded
        = PreviewArrangement::For(QRect(QPoint(41, 81), Frame), QSize(700, 760), available, KeepClear);
    EXPECT_TRUE(available.contains(QRect(crowded.PanelTopLeft, QSize(700, 760))));
    EXPECT_EQ(crowded.PanelTopLeft.x(), 324);
    EXPECT_TRUE(crowded.Overlaps);
}

}
