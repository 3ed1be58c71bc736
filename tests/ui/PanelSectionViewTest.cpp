/*
 * Drives a real PanelSectionView inside a shown PanelHost, mostly with window-level mouse events,
 * so Qt's own hit testing, hover and grabs decide which widget reacts. The fixture writes each
 * section callback (layout, hide, pin, collapse others), each header action and each call to the
 * item builder ("build") into one `events` list, so a test checks the exact order of reactions.
 * ModifierSource is pointed at the fixture's `modifiers`, which lets a test fake Alt without a key
 * press. The host is created on first use, owns every section made on it, and is deleted in
 * TearDown; the shared image preview is reset before and after each test.
 */
#include "UI/Panel/PanelSectionView.h"

#include "LookShots.h"
#include "PanelTestSupport.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PanelFont.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/ImagePreviewPanel.h"
#include "UI/Panel/SectionGeometry.h"

#include <QElapsedTimer>
#include <QImage>
#include <QScreen>

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>

namespace {

// Only the title and symbol are set; every other field keeps its default, so an item does nothing
// when run except what the section does itself.
std::shared_ptr<PanelItem> MakeItem(const QString &title)
{
    auto item = std::make_shared<PanelItem>();
    item->Title = title;
    item->Symbol = QStringLiteral("doc.plaintext");
    return item;
}

}

// A section in a visible window, with every callback and every build recorded in one event list.
class PanelSectionViewTest : public TempHomeTest
{
protected:
    // ImagePreviewPanel keeps one shared instance across tests, so whatever an earlier test left
    // shown or cached is cleared first.
    void SetUp() override
    {
        ImagePreviewPanel::ResetForTesting();
        PanelSectionView::ModifierSource = [this] { return modifiers; };
    }

    void TearDown() override
    {
        // The lambda captures `this`, so it must be cleared before the fixture goes away.
        PanelSectionView::ModifierSource = nullptr;
        // The sections were made with the host as their parent, so this deletes them too; with no
        // section made, `host` is still null and the delete does nothing.
        delete host;
        ImagePreviewPanel::ResetForTesting();
    }

    // A picture file in one colour in the temporary home, for rows that preview it; empty when it cannot be saved.
    QString SavePicture(QSize size, const QColor &color, const QString &name) const
    {
        QImage picture(size, QImage::Format_RGB32);
        picture.fill(color);
        const QString path = home.Root() + QLatin1Char('/') + name;
        // An empty path on a failed save lets callers stop with an ASSERT instead of testing
        // against a missing file.
        return picture.save(path) ? path : QString();
    }

    // Sets up a definition whose item builder logs "build" on each call, so every rebuild shows in
    // `events`, plus one "Refresh" header action for menu tests.
    PanelSectionView *Make(const PanelItemList &items, double width = 268)
    {
        auto def = std::make_shared<PanelSectionDef>();
        def->Title = QStringLiteral("Snippets");
        def->Symbol = QStringLiteral("note.text");
        def->Mnemonic = QLatin1Char('S');
        def->Kind = PanelSectionKind::Snippets;
        // The list is copied into the lambda, but it holds shared pointers, so later edits to an
        // item's fields still reach the section.
        def->Items = [this, items] {
            events << QStringLiteral("build");
            return items;
        };
        def->HeaderActions = { { QStringLiteral("Refresh"), [this] { events << QStringLiteral("header action"); } } };
        return MakeWith(def, width);
    }

    PanelSectionView *MakeWith(const std::shared_ptr<PanelSectionDef> &def, double width)
    {
        // The host is shown once and waited for, because window-level mouse events only arrive at
        // an exposed window.
        if (!host) {
            host = new PanelHost();
            host->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(host));
        }
        auto *section = new PanelSectionView(def, width, host);
        section->LayoutChanged = [this] { events << QStringLiteral("layout"); };
        section->HideRequested = [this] { events << QStringLiteral("hide"); };
        section->PinFrontRequested = [this] { events << QStringLiteral("pin"); };
        section->CollapseOthers = [this] { events << QStringLiteral("collapse others"); };
        section->move(10, 10);
        section->show();
        // Drops the builds and layouts that construction itself caused, so each test sees only
        // what it triggers.
        events.clear();
        return section;
    }

    // Clicks through the window at the widget's centre, so whichever widget is really on top at
    // that point gets the click.
    void Click(QWidget *widget, Qt::MouseButton button = Qt::LeftButton)
    {
        QTest::mouseClick(host->windowHandle(), button, {}, CenterInWindow(widget));
    }

    PanelHost *host = nullptr;
    QStringList events;
    // Read through ModifierSource; default-constructed, it means no modifier held.
    Qt::KeyboardModifiers modifiers;
};

// Each case sets the item's StaysOpen and Alt: a plain item hides the panel; a stay-open item
// rebuilds and lays out instead; Alt on a plain item also rebuilds and adds "pin"; Alt on a
// stay-open item adds no pin.
TEST_F(PanelSectionViewTest, RunItemHidesOrStaysByItemAndAlt)
{
    struct Case
    {
        bool StaysOpen;
        bool Alt;
        QStringList Expected;
    };
    const Case cases[] = {
        { false, false, { "activate", "hide" } },
        { true, false, { "activate", "build", "layout" } },
        { false, true, { "activate", "build", "layout", "pin" } },
        { true, true, { "activate", "build", "layout" } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "stays open " << c.StaysOpen << ", Alt " << c.Alt);
        auto item = MakeItem(QStringLiteral("Greeting"));
        item->StaysOpen = c.StaysOpen;
        item->OnActivate = [this] { events << QStringLiteral("activate"); };
        PanelSectionView *section = Make({ item });
        // Expanded without animation (false), so the rows can be clicked at once.
        section->SetExpanded(true, false);
        modifiers = c.Alt ? Qt::AltModifier : Qt::NoModifier;
        Click(section->Rows.at(0));
        EXPECT_EQ(events, c.Expected);
        // Each case gets a fresh section on the same host.
        delete section;
    }
}

// Two menu titles differ only by case and only "Pin" is in StayOpenTitles: "Pin" reloads the
// section, "pin" hides the panel, which shows the match is case-sensitive.
TEST_F(PanelSectionViewTest, MenusReloadOrHideAfterTheirAction)
{
    auto item = MakeItem(QStringLiteral("Greeting"));
    item->ContextMenu = {
        { QStringLiteral("Pin"), [this] { events << QStringLiteral("pin action"); } },
        { QStringLiteral("pin"), [this] { events << QStringLiteral("lower pin action"); } },
    };
    item->StayOpenTitles = { QStringLiteral("Pin") };
    item->InlineActions = { PanelItemAction(QStringLiteral("trash"), QStringLiteral("Delete"),
                                            [this] { events << QStringLiteral("inline"); }) };
    PanelSectionView *section = Make({ item });
    section->SetExpanded(true, false);

    // The chooser is started before the click because the menu only opens during it; it polls
    // until the popup appears.
    ChooseFromNextMenu(QStringLiteral("Refresh"));
    Click(section->Header, Qt::RightButton);
    // A header action reloads the section (build, layout) and does not hide.
    EXPECT_EQ(events, (QStringList { "header action", "build", "layout" }));

    events.clear();
    QStringList titles;
    ChooseFromNextMenu(QStringLiteral("Pin"), &titles);
    Click(section->Rows.at(0), Qt::RightButton);
    EXPECT_EQ(titles, (QStringList { "Pin", "pin" }));
    EXPECT_EQ(events, (QStringList { "pin action", "build", "layout" }));

    events.clear();
    ChooseFromNextMenu(QStringLiteral("pin"));
    Click(section->Rows.at(0), Qt::RightButton);
    EXPECT_EQ(events, (QStringList { "lower pin action", "hide" }));

    events.clear();
    // The inline action shows as a HoverRowView inside the row, with the action's title as its
    // tooltip; running it hides the panel.
    auto *button = section->Rows.at(0)->findChild<HoverRowView *>();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->ToolTipText(), QStringLiteral("Delete"));
    Click(button);
    EXPECT_EQ(events, (QStringList { "inline", "hide" }));

    // Closing a menu without a choice does nothing.
    events.clear();
    // An empty title closes the menu unchosen.
    ChooseFromNextMenu(QString());
    Click(section->Rows.at(0), Qt::RightButton);
    EXPECT_TRUE(events.isEmpty());

    // From the keyboard the menu opens below the row, at its left edge.
    QPoint where;
    // Only the menu's position is captured here, for a menu opened from the keyboard.
    ChooseFromNextMenu(QString(), nullptr, &where);
    section->Rows.at(0)->ShowContextMenu();
    EXPECT_EQ(where, section->Rows.at(0)->mapToGlobal(QPoint(0, section->Rows.at(0)->height())));
}

// Releasing 5 past the right edge, releasing exactly at `width()`, a middle click and a right
// click without a menu all do nothing; only the final left click activates, then hides because
// StaysOpen is false by default.
TEST_F(PanelSectionViewTest, OnlyALeftReleaseInsideClicks)
{
    auto item = MakeItem(QStringLiteral("Greeting"));
    item->OnActivate = [this] { events << QStringLiteral("activate"); };
    PanelSectionView *section = Make({ item });
    section->SetExpanded(true, false);
    HoverRowView *row = section->Rows.at(0);
    QWindow *window = host->windowHandle();

    QTest::mousePress(window, Qt::LeftButton, {}, CenterInWindow(row));
    QTest::mouseRelease(window, Qt::LeftButton, {}, InWindow(row, QPoint(row->width() + 5, 3)));
    // The right edge itself is outside (half-open bounds).
    QTest::mousePress(window, Qt::LeftButton, {}, CenterInWindow(row));
    QTest::mouseRelease(window, Qt::LeftButton, {}, InWindow(row, QPoint(row->width(), 3)));
    Click(row, Qt::MiddleButton);
    Click(row, Qt::RightButton); // no context menu: nothing
    EXPECT_TRUE(events.isEmpty());
    Click(row);
    EXPECT_EQ(events, (QStringList { "activate", "hide" }));
}

// The action reloads its own section while the clicked row is still on the stack.
TEST_F(PanelSectionViewTest, AStayOpenRowThatReloadsItsSectionCanBeClickedTwice)
{
    // Declared first so the lambdas can refer to it; they capture it by reference and see the
    // section assigned below.
    PanelSectionView *section = nullptr;
    int runs = 0;
    auto item = MakeItem(QStringLiteral("Counter"));
    item->StaysOpen = true;
    item->OnActivate = [&] {
        ++runs;
        section->ReloadItems();
    };
    item->ContextMenu = { { QStringLiteral("Again"), [&] { section->ReloadItems(); } } };
    item->StayOpenTitles = { QStringLiteral("Again") };
    section = Make({ item });
    section->SetExpanded(true, false);
    const QPoint spot = CenterInWindow(section->Rows.at(0));
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, spot);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, spot);
    ChooseFromNextMenu(QStringLiteral("Again"));
    QTest::mouseClick(host->windowHandle(), Qt::RightButton, {}, spot);
    // Delivers pending deferred deletions, so anything the reloads scheduled for deletion is
    // really gone before the last click lands on the row now at that spot.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, spot);
    // Three left clicks give three runs; the menu's "Again" only reloads and does not count.
    EXPECT_EQ(runs, 3);
    EXPECT_EQ(section->Rows.size(), 1);
}

// Both sections are 548 wide with 2 sub-columns; the second gets 280 as its second layout
// argument, and the pointer goes 100 further right, 17 down, into its header.
TEST_F(PanelSectionViewTest, AnExpandedNeighbourDoesNotCoverTheNextHeader)
{
    auto first = Make({ MakeItem("One"), MakeItem("Two"), MakeItem("Three") }, 548);
    auto *second = MakeWith(std::make_shared<PanelSectionDef>(
                                PanelSectionDef { "Folders", "folder", {}, {}, PanelSectionKind::Folders, 'F' }),
                            548);
    first->SetLayout(548, 0, 268, 2);
    second->SetLayout(548, 280, 268, 2);
    first->SetExpanded(true, false);
    // The expanded first section is stacked above the second, yet the checks below show the
    // second's header still gets the hover and the click.
    first->raise();
    events.clear();

    const QPoint secondHeader = InWindow(second, QPoint(280 + 100, 17));
    QTest::mouseMove(host->windowHandle(), secondHeader);
    EXPECT_TRUE(second->Header->IsHovered);
    EXPECT_FALSE(first->Header->IsHovered);
    QTest::mouseClick(host->windowHandle(), Qt::LeftButton, {}, secondHeader);
    EXPECT_TRUE(second->IsExpanded);
    // Opening the second section asks to collapse the others; that callback only logs here, so the
    // first stays expanded and its rows are checked next.
    EXPECT_EQ(events, (QStringList { "collapse others", "layout" }));
    // The first section's rows stay reachable where it has them.
    QTest::mouseMove(host->windowHandle(), CenterInWindow(first->Rows.at(0)));
    EXPECT_TRUE(first->Rows.at(0)->IsHovered);
    EXPECT_FALSE(second->Header->IsHovered);
}

// Only SetExpanded(true, true) puts a graphics effect on the items view, and the effect goes once
// the fade ends while the view stays visible.
TEST_F(PanelSectionViewTest, OnlyAnAnimatedExpansionFadesIn)
{
    PanelSectionView *section = Make({ MakeItem("One") });
    section->SetExpanded(true, false);
    EXPECT_EQ(section->ItemsView->graphicsEffect(), nullptr);
    section->SetExpanded(false, false);
    section->SetExpanded(true, true);
    EXPECT_NE(section->ItemsView->graphicsEffect(), nullptr);
    // The effect is removed once the fade is over.
    EXPECT_TRUE(WaitUntil([section] { return section->ItemsView->graphicsEffect() == nullptr; }));
    EXPECT_TRUE(section->ItemsView->isVisible());
}

// Opening sends "collapse others" then "layout"; closing sends only "layout", and the collapsed
// section is exactly its rounded header height.
TEST_F(PanelSectionViewTest, ToggleCollapsesOthersOnlyWhenOpening)
{
    PanelSectionView *section = Make({ MakeItem("One") });
    Click(section->Header);
    EXPECT_TRUE(section->IsExpanded);
    EXPECT_EQ(events, (QStringList { "collapse others", "layout" }));
    events.clear();
    Click(section->Header);
    EXPECT_FALSE(section->IsExpanded);
    EXPECT_EQ(events, (QStringList { "layout" }));
    EXPECT_EQ(section->height(), qRound(section->HeaderHeight));
}

// A title that fits gets no tooltip; 80 W's get the title as tooltip; an item's own tooltip wins
// over its title; a 700-character tooltip is cut to 600 characters plus an ellipsis.
TEST_F(PanelSectionViewTest, ATitleThatDoesNotFitBecomesTheTooltip)
{
    auto fits = MakeItem(QStringLiteral("Short"));
    auto wide = MakeItem(QString(80, QLatin1Char('W')));
    auto own = MakeItem(QString(80, QLatin1Char('W')));
    own->ToolTip = QStringLiteral("Own tip");
    auto huge = MakeItem(QStringLiteral("Long"));
    huge->ToolTip = QString(700, QLatin1Char('x'));
    PanelSectionView *section = Make({ fits, wide, own, huge });
    ASSERT_EQ(section->Rows.size(), 4);
    EXPECT_EQ(section->Rows[0]->ToolTipText(), QString());
    EXPECT_EQ(section->Rows[1]->ToolTipText(), wide->Title);
    EXPECT_EQ(section->Rows[2]->ToolTipText(), QStringLiteral("Own tip"));
    EXPECT_EQ(section->Rows[3]->ToolTipText(), QString(600, QLatin1Char('x')) + QStringLiteral("…"));
}

// Made at width 268, the section ignores 268.4 with an offset of 0.4 but rebuilds at 268.5; going
// to 2 sub-columns rebuilds again and fits both items on 1 sub-row.
TEST_F(PanelSectionViewTest, LayoutRebuildsOnlyForRealChanges)
{
    PanelSectionView *section = Make({ MakeItem("One"), MakeItem("Two") });
    section->SetLayout(268.4, 0.4, 268.4, 1);
    EXPECT_TRUE(events.isEmpty());
    section->SetLayout(268.5, 0, 268, 1);
    EXPECT_EQ(events, (QStringList { "build" }));
    events.clear();
    section->SetLayout(268.5, 0, 268, 2);
    EXPECT_EQ(events, (QStringList { "build" }));
    EXPECT_EQ(section->SubColumnsUsed, 2);
    EXPECT_EQ(section->SubRows, 1);

    events.clear();
    // With 2 items, -1 and 2 are out of range and do nothing; index 1 has no OnActivate, so only
    // "hide" follows.
    section->ActivateItem(-1);
    section->ActivateItem(2);
    EXPECT_TRUE(events.isEmpty());
    section->ActivateItem(1);
    EXPECT_EQ(events, (QStringList { "hide" }));
}

// Twelve items plus a placeholder at index 1: the placeholder takes a cell, so there are 13
// sub-rows, but it gets no row or item entry, leaving 12 of each.
TEST_F(PanelSectionViewTest, PlaceholdersTakeACellButNoDigitOrRow)
{
    Settings::SetShowDigitHints(true);
    Settings::SetSubsectionRowMajor(false);
    PanelItemList items;
    for (int i = 0; i < 12; ++i)
        items << MakeItem(QStringLiteral("Item %1").arg(i));
    auto placeholder = std::make_shared<PanelItem>();
    placeholder->Title = QStringLiteral("Nothing here");
    placeholder->IsPlaceholder = true;
    items.insert(1, placeholder);
    PanelSectionView *section = Make(items);
    EXPECT_EQ(section->Rows.size(), 12);
    EXPECT_EQ(section->Items.size(), 12);
    EXPECT_EQ(section->Items[1]->Title, QStringLiteral("Item 1"));
    EXPECT_EQ(section->SubRows, 13);
    EXPECT_DOUBLE_EQ(section->ItemsHeight, 13 * section->RowHeight + 4);
    // The second row sits below the placeholder's cell.
    EXPECT_EQ(section->Rows[1]->y(), qRound(2 * section->RowHeight));
}

// Opening a named pipe for reading can block until a writer appears; the pipe and the missing file
// must both return within 5 seconds with nothing decoded or shown.
TEST_F(PanelSectionViewTest, PreviewShowsRegularPicturesOnly)
{
    auto item = MakeItem(QStringLiteral("Picture"));
    PanelSectionView *section = Make({ item });
    section->SetExpanded(true, false);
    HoverRowView *row = section->Rows.at(0);

    const QString fifo = home.Root() + QStringLiteral("/pipe.png");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    QElapsedTimer clock;
    clock.start();
    ImagePreviewPanel::Show(fifo, row);
    ImagePreviewPanel::Show(home.Root() + QStringLiteral("/missing.png"), row);
    EXPECT_LT(clock.elapsed(), 5000);
    ASSERT_NE(ImagePreviewPanel::Shared(), nullptr);
    EXPECT_FALSE(ImagePreviewPanel::Shared()->isVisible());
    EXPECT_EQ(ImagePreviewPanel::Shared()->DecodeCountForTesting(), 0);

    const QString path = SavePicture(QSize(100, 50), QColor(30, 140, 200), QStringLiteral("wide.png"));
    ASSERT_FALSE(path.isEmpty());
    ImagePreviewPanel::Show(path, row);
    // Showing the same path twice decodes it only once.
    ImagePreviewPanel::Show(path, row);
    ImagePreviewPanel *preview = ImagePreviewPanel::Shared();
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->DecodeCountForTesting(), 1);
    const double rowCenter = row->mapToGlobal(QPointF(0, row->height() / 2.0)).y();
    const QRect expected = SectionGeometry::PreviewFrame(QSizeF(116, 66), host->frameGeometry(), rowCenter,
                                                         host->screen()->availableGeometry());
    EXPECT_EQ(preview->geometry(), expected);
    // The frame is 16 larger each way than the 100 by 50 picture, giving 116 by 66, placed by
    // SectionGeometry from the host frame, the row's vertical centre and the screen's free area.
    EXPECT_EQ(preview->geometry().size(), QSize(116, 66));

    // Collapsing the section hides the preview and drops its picture.
    section->SetExpanded(false, false);
    EXPECT_FALSE(preview->isVisible());
    EXPECT_TRUE(preview->Image().isNull());
    EXPECT_FALSE(preview->CachedPath().has_value());

    // A hidden panel shows no preview.
    host->hide();
    ImagePreviewPanel::Show(path, row);
    EXPECT_FALSE(preview->isVisible());
}

// A 300 by 600 picture gives a 156 by 296 frame: minus the 16 of padding that leaves 140 by 280,
// the same 1:2 shape scaled down.
TEST_F(PanelSectionViewTest, HoverOverARowWithAPictureShowsThePreview)
{
    const QString path = SavePicture(QSize(300, 600), Qt::darkGreen, QStringLiteral("tall.png"));
    ASSERT_FALSE(path.isEmpty());
    auto item = MakeItem(QStringLiteral("Picture"));
    item->PreviewImagePath = path;
    PanelSectionView *section = Make({ item, MakeItem("Plain") });
    section->SetExpanded(true, false);
    QTest::mouseMove(host->windowHandle(), CenterInWindow(section->Rows.at(0)));
    ASSERT_NE(ImagePreviewPanel::Shared(), nullptr);
    EXPECT_TRUE(ImagePreviewPanel::Shared()->isVisible());
    EXPECT_EQ(ImagePreviewPanel::Shared()->size(), QSize(156, 296));
    QTest::mouseMove(host->windowHandle(), CenterInWindow(section->Rows.at(1)));
    // Moving onto a row without PreviewImagePath hides the preview.
    EXPECT_FALSE(ImagePreviewPanel::Shared()->isVisible());
}

// "Copy Image" rebuilds the section under the pointer, right after its menu closed: the preview goes with the
// picture row it was shown for, even when that row never heard the pointer leave, and a text row now under the
// pointer shows none.
TEST_F(PanelSectionViewTest, PreviewGoesWithItsRowOnAReload)
{
    const QString path = SavePicture(QSize(120, 80), Qt::darkGreen, QStringLiteral("copied.png"));
    ASSERT_FALSE(path.isEmpty());
    auto pictureItem = MakeItem(QStringLiteral("Picture"));
    pictureItem->PreviewImagePath = path;
    PanelItemList items { MakeItem(QStringLiteral("Plain")), pictureItem };
    auto def = std::make_shared<PanelSectionDef>();
    def->Title = QStringLiteral("Clipboard");
    def->Symbol = QStringLiteral("doc.on.clipboard");
    def->Kind = PanelSectionKind::Clipboard;
    // Captures `items` by reference, so reassigning it below changes what the next reload builds.
    def->Items = [&items] { return items; };
    PanelSectionView *section = MakeWith(def, 268);
    section->SetExpanded(true, false);
    // The pointer rests on the text row; the closing menu handed its last hover to the picture row.
    QTest::mouseMove(host->windowHandle(), CenterInWindow(section->Rows.at(0)));
    // Shown directly for the picture row while the pointer is on the text row, as a menu's last
    // hover would leave it.
    ImagePreviewPanel::Show(path, section->Rows.at(1));
    ASSERT_TRUE(ImagePreviewPanel::Shared()->isVisible());

    items = { MakeItem(QStringLiteral("Copied text")), pictureItem };
    section->ReloadItems();
    // The preview may go away after the reload returns, so the test waits; its cached path is
    // dropped too.
    EXPECT_TRUE(WaitUntil([] { return !ImagePreviewPanel::Shared()->isVisible(); }));
    EXPECT_FALSE(ImagePreviewPanel::Shared()->CachedPath().has_value());

    // Hovering the picture row in its new place shows the preview again.
    QTest::mouseMove(host->windowHandle(), CenterInWindow(section->Rows.at(1)));
    EXPECT_TRUE(ImagePreviewPanel::Shared()->isVisible());
}

// With 100 items, rows are built only inside the reach band, on EnsureRow, or when an item is run,
// while Items always holds all 100.
TEST_F(PanelSectionViewTest, RowsAreBuiltWithinTheirReachAndWhenAskedFor)
{
    Settings::SetShowDigitHints(true);
    PanelItemList items;
    for (int i = 0; i < 100; ++i)
        items << MakeItem(QStringLiteral("Item %1").arg(i));
    PanelSectionView *section = Make(items);
    // Alone, a section builds every row.
    ASSERT_EQ(section->Rows.size(), 100);
    EXPECT_FALSE(section->Rows.contains(nullptr));

    const double row = section->RowHeight;
    // A band from 0 to 5 row heights covers exactly rows 0 to 4.
    section->SetRowReach(PanelSectionView::Band { 0, 5 * row });
    section->ReloadItems();
    const auto built = [section] {
        QList<int> indexes;
        for (int i = 0; i < section->Rows.size(); ++i)
            if (section->Rows[i])
                indexes << i;
        return indexes;
    };
    EXPECT_EQ(built(), (QList<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ(section->Items.size(), 100);

    // A reach further down adds its rows and keeps the others; a row asked for comes at once, where it belongs.
    section->SetRowReach(PanelSectionView::Band { 50 * row + 1, 52 * row - 1 });
    EXPECT_EQ(built(), (QList<int> { 0, 1, 2, 3, 4, 50, 51 }));
    HoverRowView *last = section->EnsureRow(99);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(section->Rows[99], last);
    // 100 is one past the last item, so no row is made.
    EXPECT_EQ(section->EnsureRow(100), nullptr);
    // The row is placed at its frame's top, shifted by ItemsOffset into the items view.
    EXPECT_EQ(QRectF(last->geometry()).top(), section->RowFrame(99).top() - section->ItemsOffset);
    EXPECT_TRUE(last->isVisibleTo(section->ItemsView));
    EXPECT_EQ(last->accessibleName(), QStringLiteral("Item 99"));

    // Refreshing titles passes over the rows not built; one built later shows its item as it is then, and runs it.
    items[70]->Title = QStringLiteral("Renamed");
    // Item 70 has no row yet; the refresh skips it, and the row built afterwards reads the new
    // title from the shared item.
    ASSERT_TRUE(section->RefreshTitles());
    EXPECT_EQ(section->EnsureRow(70)->Title(), QStringLiteral("Renamed"));
    // Row 98 was never built, yet running it still hides the panel.
    section->ActivateItem(98);
    EXPECT_EQ(events.last(), QStringLiteral("hide"));
    events.clear();
    section->SetExpanded(true, false);
    Click(section->EnsureRow(3));
    EXPECT_EQ(events.last(), QStringLiteral("hide"));
}
