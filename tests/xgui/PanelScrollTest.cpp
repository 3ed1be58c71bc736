// The popup panel taller than a laptop's screen (ctest runs these cases on a 1280×800 Xvfb): every section
// expanded, fifty clipboard entries and fifty snippets. The sections scroll under the rail, by the wheel and by
// the keyboard, until the last clipboard row and the last section's header are on screen, where a click or Return
// acts on them; a header clicked far down stays in view; the whole frame stays on the screen; a panel whose
// contents fit does not scroll. Pictures of the scrolled panel go to <build>/look.
#include "../ui/LookShots.h"
#include "LongLists.h"
#include "PanelParts.h"
#include "QuietOpenbox.h"
#include "TempHome.h"
#include "WaitUntil.h"
#include "XTestDriver.h"

#include "Services/ClipboardHistoryService.h"
#include "Services/PasteService.h"
#include "Services/Settings.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "UI/Panel/SectionsViewport.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QGraphicsEffect>
#include <QScreen>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace std::chrono_literals;

namespace {

constexpr int Entries = 50;
constexpr int LastEntry = Entries - 1;
// X buttons 4 and 5 are one notch of the wheel up and down.
constexpr int WheelDown = 5;

QString Display() { return qEnvironmentVariable("DISPLAY"); }

class PanelScrollTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(openbox.Start(Display()));
        hand = std::make_unique<XTestDriver>(Display());
        ASSERT_TRUE(hand->IsOpen());
        // openbox puts the keyboard on a window of its own (neither None nor PointerRoot) once it has settled; a
        // panel shown before would lose it then.
        WaitUntil([&] { return hand->FocusedWindow() > 1; }, 5s);
        // A chosen row's paste is counted rather than typed into whatever window has the keyboard then.
        PasteService::SetKeystrokeSenderForTesting([this] { ++pastes; });
        // What an earlier case copied would come first in the history.
        QGuiApplication::clipboard()->clear();
    }
    void TearDown() override
    {
        panel.reset();
        ClipboardHistoryService::Shared().Dispose();
        ClipboardHistoryService::Shared().WaitForDiskWork(10s);
    }

    // Fifty clipboard entries, the oldest last, and fifty snippets; the sections in `expanded` (all unless told)
    // open at each show.
    void SeedFullPanel(int expanded = 127)
    {
        Settings::SetDefaultExpandedSections(expanded);
        ASSERT_TRUE(LongLists::Write(Entries));
        ClipboardHistoryService &history = ClipboardHistoryService::Shared();
        history.Start();
        ASSERT_TRUE(WaitUntil([&] { return history.Entries().size() == size_t(Entries); }));
        panel = std::make_unique<PopupPanel>();
        clipboard = SectionOf(*panel, PanelSectionKind::Clipboard);
        ASSERT_NE(clipboard, nullptr);
    }

    // Shown at the pointer with the keyboard, like the trigger's show.
    void Show()
    {
        hand->MoveTo(300, 200);
        ASSERT_TRUE(WaitUntil([&] { return QCursor::pos() == QPoint(300, 200); }));
        panel->Show(false);
        ASSERT_TRUE(WaitUntil([&] { return panel->isVisible() && hand->FocusedWindow() == panel->winId(); }));
        const QRect available = panel->screen()->availableGeometry();
        EXPECT_TRUE(available.contains(panel->frameGeometry()))
            << "frame " << panel->frameGeometry().y() << "+" << panel->frameGeometry().height();
    }

    QRect VisibleSections() const { return OnScreen(panel->View->Viewport); }
    QRect RowOnScreen(const PanelSectionView *section, int index) const
    {
        return OnScreen(section, section->RowFrame(index));
    }

    // Turns the wheel over the sections a notch at a time until the predicate holds or the end is reached.
    bool WheelUntil(const std::function<bool()> &reached)
    {
        const QPoint over = VisibleSections().center();
        hand->MoveTo(over.x(), over.y());
        for (int notch = 0; notch < 300; ++notch) {
            if (reached())
                return true;
            const int before = panel->View->Viewport->Offset();
            hand->Click(WheelDown, 0);
            if (!WaitUntil([&] { return panel->View->Viewport->Offset() != before; }, 3s))
                return reached();
        }
        return reached();
    }

    void Tap(const char *key)
    {
        const int before = panel->View->FocusIndex;
        hand->Tap(key);
        // Every key here moves the focus; the next one waits for it.
        EXPECT_TRUE(WaitUntil([&] { return panel->View->FocusIndex != before || !panel->isVisible(); }, 3s)) << key;
    }

    const PopupPanelView::FocusTarget *Focused() const
    {
        const PopupPanelView *view = panel->View;
        return view->FocusIndex >= 0 ? &view->Focusables[view->FocusIndex] : nullptr;
    }

    void SaveScreenShot(const QString &name) const
    {
        const QRect frame = panel->frameGeometry();
        SaveLookShot(panel->screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height()).toImage(),
                     name);
    }

    static QString ClipboardText() { return QGuiApplication::clipboard()->text(); }
    // The oldest entry: "clipboard entry 49", unless the history took in something copied before.
    QString LastTitle() const { return clipboard->Items[LastEntry]->Title; }

    QuietOpenbox openbox;
    std::unique_ptr<XTestDriver> hand;
    std::unique_ptr<PopupPanel> panel;
    PanelSectionView *clipboard = nullptr;
    int pastes = 0;
};

}

TEST_F(PanelScrollTest, TheWheelReachesTheLastClipboardRowAndTheLastHeader)
{
    SeedFullPanel();
    Show();
    PopupPanelView *view = panel->View;
    // Capped by the screen, so the sections scroll; the rail stays.
    ASSERT_TRUE(view->Viewport->Overflows());
    EXPECT_EQ(view->size(), panel->size());
    EXPECT_EQ(view->Viewport->Offset(), 0);
    EXPECT_FALSE(VisibleSections().contains(RowOnScreen(clipboard, LastEntry)));
    const QPoint railAt = view->Rail->mapToGlobal(QPoint());

    ASSERT_TRUE(WheelUntil([&] { return VisibleSections().contains(RowOnScreen(clipboard, LastEntry)); }));
    EXPECT_EQ(view->Rail->mapToGlobal(QPoint()), railAt);
    HoverRowView *last = clipboard->Rows[LastEntry];
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(last->isVisible());
    const QString title = LastTitle();
    EXPECT_EQ(QAccessible::queryAccessibleInterface(last)->text(QAccessible::Name), title);
    // The row that came under the resting pointer is the one lit.
    const QPoint pointer = QCursor::pos();
    EXPECT_TRUE(WaitUntil(
        [&] {
            for (HoverRowView *row : std::as_const(clipboard->Rows)) {
                if (row && row->IsHovered != OnScreen(row).contains(pointer))
                    return false;
            }
            return true;
        },
        3s));
    SaveScreenShot(QStringLiteral("panel-scroll-last-clipboard-row"));

    const QPoint on = OnScreen(last).center();
    hand->MoveTo(on.x(), on.y());
    hand->Click(1, 30);
    EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == title; }));
    EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));

    // A new show starts at the top; the wheel goes down to the last section's header, whose click acts on it.
    Show();
    EXPECT_EQ(view->Viewport->Offset(), 0);
    PanelSectionView *lastSection = view->ShownSections.last();
    ASSERT_TRUE(lastSection->IsExpanded);
    ASSERT_TRUE(WheelUntil([&] { return VisibleSections().contains(OnScreen(lastSection->Header)); }));
    SaveScreenShot(QStringLiteral("panel-scroll-last-header"));
    const QPoint header = OnScreen(lastSection->Header).center();
    hand->MoveTo(header.x(), header.y());
    hand->Click(1, 30);
    ASSERT_TRUE(WaitUntil([&] { return !lastSection->IsExpanded; }));
    EXPECT_TRUE(lastSection->Header->isVisible());
    EXPECT_TRUE(VisibleSections().contains(OnScreen(lastSection->Header)));
    EXPECT_TRUE(panel->screen()->availableGeometry().contains(panel->frameGeometry()));

    // Far from the top, a digit still runs its row.
    ASSERT_FALSE(VisibleSections().contains(RowOnScreen(clipboard, 2)));
    const QString third = clipboard->Items[2]->Title;
    ASSERT_NE(third, ClipboardText());
    hand->Tap("3");
    EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == third; }));
    EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));
}

TEST_F(PanelScrollTest, TheKeyboardReachesTheLastClipboardRowAndTheLastHeader)
{
    // The rail down the left side this time: it keeps the panel's whole height and stays put.
    Settings::SetRailHorizontal(false);
    SeedFullPanel();
    Show();
    PopupPanelView *view = panel->View;
    ASSERT_TRUE(view->Viewport->Overflows());
    const QRect rail = OnScreen(view->Rail);
    EXPECT_EQ(rail.height(), panel->height());

    // The section's letter, then down the rows; each one the keyboard rests on is on screen.
    Tap("c");
    ASSERT_NE(Focused(), nullptr);
    EXPECT_EQ(Focused()->Row, clipboard->Rows[0]);
    for (int i = 1; i <= LastEntry; ++i) {
        Tap("Down");
        ASSERT_NE(Focused(), nullptr);
        ASSERT_EQ(Focused()->Index, i);
        ASSERT_TRUE(VisibleSections().contains(OnScreen(Focused()->Row))) << "row " << i;
    }
    HoverRowView *last = clipboard->Rows[LastEntry];
    ASSERT_EQ(Focused()->Row, last);
    EXPECT_GT(view->Viewport->Offset(), 0);
    EXPECT_EQ(OnScreen(view->Rail), rail);
    const QString title = LastTitle();
    EXPECT_EQ(last->accessibleName(), title);
    SaveScreenShot(QStringLiteral("panel-scroll-keyboard-last-clipboard-row"));
    hand->Tap("Return");
    EXPECT_TRUE(WaitUntil([&] { return ClipboardText() == title; }));
    EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }));

    // Up from the first header wraps to the end; up again to the last section's header; Return collapses it and
    // it stays where it can be seen.
    Show();
    PanelSectionView *lastSection = view->ShownSections.last();
    Tap("Down");
    Tap("Up");
    for (int i = 0; i < 20 && !(Focused()->Section == lastSection && Focused()->Index < 0); ++i)
        Tap("Up");
    ASSERT_EQ(Focused()->Section, lastSection);
    ASSERT_EQ(Focused()->Index, -1);
    EXPECT_TRUE(VisibleSections().contains(OnScreen(lastSection->Header)));
    hand->Tap("Return");
    ASSERT_TRUE(WaitUntil([&] { return !lastSection->IsExpanded; }));
    EXPECT_EQ(Focused()->Row, lastSection->Header);
    EXPECT_TRUE(VisibleSections().contains(OnScreen(lastSection->Header)));

    // The section's letter opens a section far down and shows its header with its first row.
    PanelSectionView *snippets = SectionOf(*panel, PanelSectionKind::Snippets);
    hand->Tap("Escape");
    ASSERT_TRUE(WaitUntil([&] { return !snippets->IsExpanded; }));
    Tap("s");
    ASSERT_TRUE(snippets->IsExpanded);
    EXPECT_EQ(Focused()->Row, snippets->Rows[0]);
    EXPECT_TRUE(VisibleSections().contains(OnScreen(snippets->Header)));
    EXPECT_TRUE(VisibleSections().contains(OnScreen(snippets->Rows[0])));
}

TEST_F(PanelScrollTest, AHeaderClickedFarDownStaysInView)
{
    SeedFullPanel(int(PanelSectionKind::Clipboard));
    Show();
    PopupPanelView *view = panel->View;
    ASSERT_TRUE(view->Viewport->Overflows());
    PanelSectionView *snippets = SectionOf(*panel, PanelSectionKind::Snippets);
    ASSERT_FALSE(VisibleSections().contains(OnScreen(snippets->Header)));
    ASSERT_TRUE(
        WheelUntil([&] { return VisibleSections().contains(OnScreen(snippets->Header).adjusted(0, -100, 0, 100)); }));
    const int before = OnScreen(snippets->Header).y();

    // The accordion closes the long section above it, which would carry the header off the top.
    const QPoint on = OnScreen(snippets->Header).center();
    hand->MoveTo(on.x(), on.y());
    hand->Click(1, 30);
    ASSERT_TRUE(WaitUntil([&] { return snippets->IsExpanded && !clipboard->IsExpanded; }));
    EXPECT_TRUE(VisibleSections().contains(OnScreen(snippets->Header)));
    const int offset = view->Viewport->Offset();
    const int last = view->SectionsView->height() - view->Viewport->height();
    EXPECT_TRUE(OnScreen(snippets->Header).y() == before || offset == 0 || offset == last)
        << before << " -> " << OnScreen(snippets->Header).y() << ", offset " << offset;
    // Once its rows have faded in.
    EXPECT_TRUE(WaitUntil([&] { return !snippets->ItemsView->graphicsEffect(); }));
    SaveScreenShot(QStringLiteral("panel-scroll-header-clicked-far-down"));

    // Clicked again it collapses where it is.
    const int open = OnScreen(snippets->Header).y();
    const QPoint again = OnScreen(snippets->Header).center();
    hand->MoveTo(again.x(), again.y());
    hand->Click(1, 30);
    ASSERT_TRUE(WaitUntil([&] { return !snippets->IsExpanded; }));
    EXPECT_TRUE(VisibleSections().contains(OnScreen(snippets->Header)));
    EXPECT_TRUE(OnScreen(snippets->Header).y() == open || view->Viewport->Offset() == 0);
}

TEST_F(PanelScrollTest, ContentsThatFitDoNotScroll)
{
    SeedFullPanel(0);
    Show();
    PopupPanelView *view = panel->View;
    EXPECT_FALSE(view->Viewport->Overflows());
    EXPECT_EQ(panel->height(), int(std::ceil(view->MinHeight)));
    EXPECT_EQ(view->Viewport->size(), view->SectionsView->size());

    const QPoint over = VisibleSections().center();
    hand->MoveTo(over.x(), over.y());
    for (int notch = 0; notch < 3; ++notch)
        hand->Click(WheelDown, 0);
    // The wheel's notches have been handled once a move that came after them has.
    HoverRowView *header = view->ShownSections.first()->Header;
    const QPoint on = OnScreen(header).center();
    hand->MoveTo(on.x(), on.y());
    ASSERT_TRUE(WaitUntil([&] { return header->IsHovered; }));
    EXPECT_EQ(view->Viewport->Offset(), 0);
    EXPECT_EQ(view->SectionsView->pos(), QPoint(0, 0));
}
