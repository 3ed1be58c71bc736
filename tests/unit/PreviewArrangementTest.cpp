#include "UI/Preferences/PreviewArrangement.h"

#include <gtest/gtest.h>

// Readable failures: gtest looks for these beside the types.
void PrintTo(const QRect &rect, std::ostream *out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}
void PrintTo(const QPoint &point, std::ostream *out) { *out << point.x() << "," << point.y(); }

namespace {

// The preferences window as openbox frames it (940 × 580 inside a 20-pixel title bar and one-pixel borders) with
// its Appearance tab shown, relative to the frame: the title bar and the row of tabs, then what each control
// draws (a label or a check box as far as its text goes).
const QSize Frame(942, 601);
const QList<QRect> KeepClear {
    QRect(0, 0, 942, 57),     QRect(33, 77, 35, 14),   QRect(183, 73, 130, 24),  QRect(33, 113, 106, 14),
    QRect(183, 105, 44, 26),  QRect(235, 105, 44, 26), QRect(291, 109, 49, 20),  QRect(33, 147, 66, 14),
    QRect(183, 143, 130, 24), QRect(33, 179, 22, 14),  QRect(183, 175, 130, 24), QRect(321, 175, 90, 24),
    QRect(183, 209, 185, 20), QRect(33, 237, 82, 14),  QRect(183, 233, 130, 24), QRect(33, 273, 87, 16),
    QRect(33, 299, 117, 20),  QRect(33, 331, 43, 14),  QRect(183, 327, 130, 24), QRect(33, 363, 56, 14),
    QRect(183, 359, 130, 24), QRect(33, 395, 59, 14),  QRect(183, 391, 130, 24), QRect(33, 427, 93, 14),
    QRect(183, 423, 130, 24), QRect(33, 463, 83, 14),  QRect(183, 455, 44, 26),  QRect(235, 455, 44, 26),
    QRect(183, 491, 134, 20),
};
// The least the panel is given where its own size does not fit: its least width, 120 pixels high.
constexpr int LeastHeight = 120;

// Where the window first shows: centred on the screen's work area.
QRect Centred(const QRect &available)
{
    return QRect(available.x() + (available.width() - Frame.width()) / 2,
                 available.y() + (available.height() - Frame.height()) / 2, Frame.width(), Frame.height());
}

struct Look
{
    const char *Name;
    QSize Panel;
    int LeastWidth;
};

// The panel's sizes and least widths with none, eight and thirty favorites, one and two section columns and the
// rail on either side, as they come out on these screens; and two sizes a laptop user met.
const Look Looks[] = {
    { "no favorites, horizontal rail, one column", QSize(328, 262), 208 },
    { "no favorites, horizontal rail, two columns", QSize(608, 154), 368 },
    { "no favorites, vertical rail, one column", QSize(280, 310), 160 },
    { "no favorites, vertical rail, two columns", QSize(320, 202), 320 },
    { "eight favorites, vertical rail, one column", QSize(328, 412), 208 },
    { "eight favorites, vertical rail, two columns", QSize(608, 412), 368 },
    { "eight favorites, horizontal rail, one column", QSize(412, 310), 412 },
    { "eight favorites, horizontal rail, two columns", QSize(412, 202), 412 },
    { "thirty favorites, vertical rail, one column, laptop", QSize(328, 784), 208 },
    { "thirty favorites, vertical rail, two columns, laptop", QSize(608, 784), 368 },
    { "thirty favorites, vertical rail, one column, small", QSize(328, 752), 208 },
    { "thirty favorites, vertical rail, two columns, small", QSize(608, 752), 368 },
    { "thirty favorites, horizontal rail, one column, laptop", QSize(1264, 310), 1264 },
    { "thirty favorites, horizontal rail, two columns, laptop", QSize(1264, 202), 1264 },
    { "thirty favorites, horizontal rail, one column, small", QSize(1008, 310), 1008 },
    { "thirty favorites, horizontal rail, two columns, small", QSize(1008, 202), 1008 },
    { "a user's eight favorites, one column", QSize(389, 497), 389 },
    { "a user's eight favorites, two columns", QSize(608, 389), 368 },
};

PreviewArrangement Arrange(const QRect &window, QSize panel, int leastWidth, const QRect &available)
{
    return PreviewArrangement::For(window, panel, QSize(leastWidth, std::min(panel.height(), LeastHeight)), available,
                                   KeepClear);
}

TEST(PreviewArrangement, ThePanelNeverHidesTheTitleBarTheTabsOrAControl)
{
    for (const QRect available : { QRect(0, 0, 1280, 800), QRect(0, 0, 1024, 768), QRect(0, 0, 1920, 1080) }) {
        for (const Look &look : Looks) {
            const QSize natural = look.Panel.boundedTo(available.size() - QSize(16, 16));
            SCOPED_TRACE(testing::Message() << available.width() << "x" << available.height() << ", " << look.Name);
            const PreviewArrangement arranged = Arrange(Centred(available), natural, look.LeastWidth, available);
            const QRect window(arranged.WindowTopLeft, Frame);
            EXPECT_TRUE(available.contains(window));
            EXPECT_TRUE(available.contains(arranged.Panel));
            for (const QRect &kept : KeepClear)
                EXPECT_FALSE(arranged.Panel.intersects(kept.translated(window.topLeft())));
            EXPECT_EQ(arranged.Overlaps, arranged.Panel.intersects(window));
            // Smaller than its own size only down to its least, and only where nothing holds it whole.
            EXPECT_TRUE(natural.expandedTo(arranged.Panel.size()) == natural);
            EXPECT_GE(arranged.Panel.width(), std::min(look.LeastWidth, natural.width()));
            EXPECT_GE(arranged.Panel.height(), std::min(LeastHeight, natural.height()));
            if (available.width() >= Frame.width() + PreviewArrangement::Gap + natural.width()
                && available.height() >= natural.height()) {
                EXPECT_FALSE(arranged.Overlaps) << "there is room beside the window";
                EXPECT_EQ(arranged.Panel.size(), natural);
            }
        }
    }
}

struct Case
{
    const char *Name;
    QRect Available;
    QRect Window;
    QSize Panel;
    QPoint WindowAt;
    QRect PanelAt;
};

TEST(PreviewArrangement, WhereItGoes)
{
    const Case cases[] = {
        // 1920 px: beside the centred window, which stays, top edges aligned.
        { "1920, centred", QRect(0, 0, 1920, 1080), QRect(QPoint(489, 239), Frame), QSize(320, 500), QPoint(489, 239),
          QRect(1443, 239, 320, 500) },
        // Centred on 1280 px neither side has the panel's width: the window moves left just enough.
        { "1280, centred", QRect(0, 0, 1280, 800), QRect(QPoint(169, 99), Frame), QSize(320, 500), QPoint(6, 99),
          QRect(960, 99, 320, 500) },
        // The same from the other side: a window near the right edge moves right only as far as needed.
        { "1280, room on the left", QRect(0, 0, 1280, 800), QRect(QPoint(300, 99), Frame), QSize(320, 500),
          QPoint(332, 99), QRect(0, 99, 320, 500) },
        // A panel taller than the room below the window's top goes up, staying on the screen.
        { "tall panel", QRect(0, 24, 1920, 1056), QRect(QPoint(489, 700), Frame), QSize(320, 900), QPoint(489, 479),
          QRect(1443, 180, 320, 900) },
        // Two columns on a laptop: no room beside the window, which goes to the top left; the panel lies over
        // the tab's empty lower right, whole, clear of the tabs and the controls.
        { "a user's two columns", QRect(0, 0, 1280, 800), QRect(QPoint(169, 99), Frame), QSize(608, 389), QPoint(0, 0),
          QRect(672, 411, 608, 389) },
        // Thirty favorites down the side: as tall as the screen, too tall for the room below the tab bar; the
        // window goes to the top, and the panel fills the room beside the controls below the tabs.
        { "a tall rail beside two columns", QRect(0, 0, 1280, 800), QRect(QPoint(169, 99), Frame), QSize(608, 784),
          QPoint(0, 0), QRect(672, 69, 608, 731) },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const PreviewArrangement arranged = Arrange(c.Window, c.Panel, 208, c.Available);
        EXPECT_EQ(arranged.WindowTopLeft, c.WindowAt);
        EXPECT_EQ(arranged.Panel, c.PanelAt);
    }
}

TEST(PreviewArrangement, WhereNoRoomHoldsItsLeastItCoversAsLittleAsItCan)
{
    // A screen hardly larger than the window: the panel at its own size, on the screen, over one control only.
    const QRect available(0, 0, 1000, 640);
    const QSize panel(600, 400);
    const PreviewArrangement arranged
        = PreviewArrangement::For(QRect(QPoint(29, 19), Frame), panel, panel, available, KeepClear);
    EXPECT_EQ(arranged.Panel.size(), panel);
    EXPECT_TRUE(available.contains(arranged.Panel));
    EXPECT_TRUE(available.contains(QRect(arranged.WindowTopLeft, Frame)));
    EXPECT_TRUE(arranged.Overlaps);
    const auto hidden = std::count_if(KeepClear.begin(), KeepClear.end(), [&](const QRect &kept) {
        return arranged.Panel.intersects(kept.translated(arranged.WindowTopLeft));
    });
    EXPECT_LE(hidden, 1);
    EXPECT_FALSE(arranged.Panel.intersects(KeepClear.first().translated(arranged.WindowTopLeft)))
        << "the title bar and the tabs";
}

}
