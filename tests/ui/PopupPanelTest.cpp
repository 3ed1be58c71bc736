// The popup panel offscreen: freshness of the sections while hidden, show preparation, the window's state
// machine, edge resizing and the keyboard, driven through the window as a user would; plus pictures of the
// whole panel in a dark and a light theme for a developer to look at.
#include "LookShots.h"
#include "PanelParts.h"
#include "PanelTestSupport.h"
#include "RailShot.h"
#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/ThemeService.h"
#include "UI/Panel/EntranceSpring.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelMenu.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"
#include "platform/Bundle.h"
#include "platform/PanelWindowSystem.h"

#include <QApplication>
#include <QBackingStore>
#include <QGraphicsEffect>
#include <QMenu>
#include <QtTest/QTest>

#include <gtest/gtest.h>

#include <map>
#include <thread>

using namespace std::chrono_literals;

namespace {

// Time moved by hand: delayed work runs when the clock passes its moment, posts on the next Run.
class ManualScheduler final : public PanelScheduler
{
public:
    struct Task
    {
        QPointer<QObject> Context;
        std::function<void()> Work;
        bool Cancelled = false;
    };
    class TaskHandle final : public Handle
    {
    public:
        explicit TaskHandle(std::shared_ptr<Task> task)
            : m_task(std::move(task))
        {
        }
        void Cancel() override { m_task->Cancelled = true; }

    private:
        std::shared_ptr<Task> m_task;
    };

    std::shared_ptr<Handle> After(int milliseconds, QObject *context, std::function<void()> work) override
    {
        auto task = std::make_shared<Task>(Task { context, std::move(work) });
        m_timed.emplace(std::make_pair(m_now + milliseconds, m_sequence++), task);
        return std::make_shared<TaskHandle>(task);
    }
    void Post(QObject *context, std::function<void()> work) override
    {
        m_posted.push_back(std::make_shared<Task>(Task { context, std::move(work) }));
    }
    qint64 NowMs() const override { return m_now; }

    // Runs one posted task (one turn of the event loop); false when there was none.
    bool RunOnePost()
    {
        if (m_posted.empty())
            return false;
        const std::shared_ptr<Task> task = m_posted.front();
        m_posted.erase(m_posted.begin());
        Run(*task);
        return true;
    }
    void Advance(int milliseconds)
    {
        const int end = m_now + milliseconds;
        while (!m_timed.empty() && m_timed.begin()->first.first <= end) {
            const auto it = m_timed.begin();
            m_now = it->first.first;
            const std::shared_ptr<Task> task = it->second;
            m_timed.erase(it);
            Run(*task);
            while (RunOnePost()) { }
        }
        m_now = end;
        while (RunOnePost()) { }
    }

private:
    static void Run(Task &task)
    {
        if (!task.Cancelled && task.Context)
            task.Work();
    }

    int m_now = 0;
    int m_sequence = 0;
    std::map<std::pair<int, int>, std::shared_ptr<Task>> m_timed;
    std::vector<std::shared_ptr<Task>> m_posted;
};

std::shared_ptr<PanelItem> Row(const QString &title, std::function<void()> run = {})
{
    auto item = std::make_shared<PanelItem>();
    item->Title = title;
    item->Symbol = QStringLiteral("doc.plaintext");
    item->OnActivate = std::move(run);
    return item;
}

class PopupPanelTest : public TempHomeTest
{
protected:
    void SetUp() override
    {
        TempHomeTest::SetUp();
        scheduler = std::make_shared<ManualScheduler>();
    }
    void TearDown() override
    {
        panel.reset();
        TempHomeTest::TearDown();
    }

    PopupPanel &MakePanel()
    {
        panel = std::make_unique<PopupPanel>(scheduler);
        return *panel;
    }
    // Gives the section rows counting their builds and runs.
    void GiveRows(PanelSectionKind kind, int count)
    {
        SectionOf(*panel, kind)->Def->Items = [this, kind, count] {
            ++builds[int(kind)];
            PanelItemList rows;
            for (int i = 0; i < count; ++i)
                rows.append(Row(QStringLiteral("Row %1").arg(i + 1), [this, kind, i] {
                    runs.append({ int(kind), i });
                }));
            return rows;
        };
        PanelData::Bump(kind);
        scheduler->Advance(1000);
    }
    void Key(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(panel->windowHandle(), Qt::Key(key), modifiers);
    }
    HoverRowView *FocusedRow() const
    {
        const PopupPanelView *view = panel->View;
        return view->FocusIndex >= 0 ? view->Focusables[view->FocusIndex].Row : nullptr;
    }
    int FocusedCount() const
    {
        int count = 0;
        for (PanelSectionView *section : panel->View->Sections) {
            count += section->Header->IsFocused;
            // Rows out of the panel's reach are not built, so they cannot have the focus.
            for (HoverRowView *row : section->Rows)
                count += row && row->IsFocused;
        }
        return count;
    }

    std::shared_ptr<ManualScheduler> scheduler;
    std::unique_ptr<PopupPanel> panel;
    std::map<int, int> builds;
    QList<std::pair<int, int>> runs;
};

TEST_F(PopupPanelTest, SectionsStayFreshWhileHidden)
{
    MakePanel();
    PopupPanelView *view = panel->View;
    scheduler->Advance(1000);
    EXPECT_EQ(view->SeenVersions.size(), 7); // every section built once after start

    int relayouts = 0;
    view->ContentSizeChanged = [&] { ++relayouts; };
    SectionOf(*panel, PanelSectionKind::Files)->Def->Items = [this] {
        ++builds[64];
        return PanelItemList();
    };
    SectionOf(*panel, PanelSectionKind::Clipboard)->Def->Items = [this] {
        ++builds[1];
        return PanelItemList();
    };
    PanelData::Bump(PanelSectionKind::Files);
    scheduler->Advance(300);
    PanelData::Bump(PanelSectionKind::Clipboard);
    scheduler->Advance(399);
    EXPECT_TRUE(builds.empty());
    scheduler->Advance(1);
    EXPECT_EQ(builds[1], 1);
    EXPECT_EQ(builds[64], 1);
    EXPECT_EQ(relayouts, 1);

    // A bump from another thread reaches the GUI thread.
    std::thread([] { PanelData::Bump(PanelSectionKind::Clipboard); }).join();
    ASSERT_TRUE(WaitUntil(
        [&] {
            QCoreApplication::processEvents();
            scheduler->Advance(400);
            return builds[1] == 2;
        },
        5s));

    // A bump that lands during a rebuild leaves the section dirty.
    SectionOf(*panel, PanelSectionKind::Clipboard)->Def->Items = [this] {
        if (++builds[1] == 3)
            PanelData::Bump(PanelSectionKind::Clipboard);
        return PanelItemList();
    };
    PanelData::Bump(PanelSectionKind::Clipboard);
    scheduler->Advance(2000);
    EXPECT_EQ(builds[1], 4);

    // While the panel is up nothing is rebuilt until the next show prepares it.
    panel->Show(false);
    PanelData::Bump(PanelSectionKind::Files);
    scheduler->Advance(2000);
    EXPECT_EQ(builds[64], 1);
    panel->HideNow();
    panel->Show(false);
    EXPECT_EQ(builds[64], 2);
}

TEST_F(PopupPanelTest, ShowPreparesOrderExpansionAndOpacity)
{
    Settings::SetSectionOrder({ 64, 99, 1 });
    Settings::SetDefaultExpandedSections(1);
    MakePanel();
    GiveRows(PanelSectionKind::Clipboard, 3);
    panel->Show(false);
    PopupPanelView *view = panel->View;
    ASSERT_EQ(view->ShownSections.size(), 2);
    EXPECT_EQ(view->ShownSections[0]->Def->Kind, PanelSectionKind::Files);
    EXPECT_EQ(view->ShownSections[1]->Def->Kind, PanelSectionKind::Clipboard);
    EXPECT_FALSE(view->ShownSections[0]->IsExpanded);
    EXPECT_TRUE(view->ShownSections[1]->IsExpanded);
    EXPECT_FALSE(SectionOf(*panel, PanelSectionKind::Apps)->isVisible());
    EXPECT_TRUE(panel->isVisible());
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
    EXPECT_EQ(view->FocusIndex, -1);
    EXPECT_EQ(panel->size(), view->size());

    // Opacity fades the background but never the rows.
    const QPoint background(view->width() - 3, view->height() / 2);
    const QImage full = view->grab().toImage();
    Settings::SetPanelOpacity(85);
    panel->HideNow();
    panel->Show(false);
    const QImage faint = view->grab().toImage();
    EXPECT_NE(faint.pixelColor(background), full.pixelColor(background));
    EXPECT_EQ(view->Opacity(), 0.85);
}

TEST_F(PopupPanelTest, WindowStateMachine)
{
    MakePanel();
    panel->Show(false);
    ASSERT_TRUE(panel->isVisible());

    // Losing the keyboard just after a pin does not hide; 0.2 s later the panel holds it again.
    panel->PinFront();
    EXPECT_TRUE(panel->SuppressHide);
    QEvent deactivate(QEvent::ActivationChange);
    QApplication::sendEvent(panel.get(), &deactivate);
    scheduler->Advance(199);
    EXPECT_TRUE(panel->isVisible());
    scheduler->Advance(1);
    EXPECT_FALSE(panel->SuppressHide);

    // A show during the fade keeps the panel up at full opacity: had the fade gone on, it would have ordered the
    // panel out by its end.
    panel->HideAnimated();
    panel->Show(false);
    ASSERT_TRUE(WaitUntil([&] { return PanelAnimationsEnded(panel.get()); }, 5s));
    EXPECT_TRUE(panel->isVisible());
    EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);

    // The fade's end orders the panel out, unless it was shown again meanwhile.
    panel->HideAnimated();
    ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }, 2s));
    panel->Show(false);
    panel->HideAnimated();
    panel->HideNow();
    panel->Show(false);
    ASSERT_TRUE(WaitUntil([&] { return PanelAnimationsEnded(panel.get()); }, 5s));
    EXPECT_TRUE(panel->isVisible());

    // A hide drops the pending nudges.
    const int nudges = panel->NudgeCount;
    panel->ReresolveHitTest();
    EXPECT_EQ(panel->NudgeCount, nudges + 1);
    panel->HideNow();
    scheduler->Advance(1000);
    EXPECT_EQ(panel->NudgeCount, nudges + 1);
    panel->ReresolveHitTest();
    EXPECT_EQ(panel->NudgeCount, nudges + 1);
}

// A window system whose keyboard focus the test moves, holding the grab the panel asks for.
struct KeyboardState
{
    bool FocusElsewhere = false;
    bool Grabbed = false;
};
class ScriptedKeyboard final : public PanelWindowSystem
{
public:
    explicit ScriptedKeyboard(KeyboardState &state)
        : m_state(state)
    {
    }
    void RememberFocus() override { }
    void TakeFocus(quintptr) override { m_state.FocusElsewhere = false; }
    void GiveFocusBack(quintptr) override { }
    quint64 RememberedFocus() const override { return 0; }
    bool FocusIsElsewhere(quintptr) const override { return m_state.FocusElsewhere; }
    bool GrabKeyboard(quintptr) override { return m_state.Grabbed = true; }
    void ReleaseKeyboard() override { m_state.Grabbed = false; }
    void StackBeneath(quintptr, const QList<quintptr> &) override { }
    void WatchPresses(std::function<void(QPoint)>) override { }
    void StopWatchingPresses() override { }

private:
    KeyboardState &m_state;
};

// Once a question is answered, the panel holds the keys by a grab at once, before the window manager has moved
// the focus on seeing the question go; when the focus has settled, the grab stays only where it was moved.
TEST_F(PopupPanelTest, AfterAQuestionAGrabHoldsTheKeysUntilTheFocusSettles)
{
    for (const bool moved : { false, true }) {
        SCOPED_TRACE(moved ? "the window manager moved the focus" : "the focus stayed with the panel");
        KeyboardState keyboard;
        PopupPanel panel(scheduler, std::make_unique<ScriptedKeyboard>(keyboard));
        panel.Show(false);
        scheduler->Advance(1000);
        ASSERT_FALSE(keyboard.Grabbed);

        panel.HoldForPrompt();
        panel.EndPromptHold();
        EXPECT_TRUE(keyboard.Grabbed);
        if (moved) {
            keyboard.FocusElsewhere = true;
            QEvent deactivate(QEvent::ActivationChange);
            QApplication::sendEvent(&panel, &deactivate);
        }
        scheduler->Advance(1000);
        EXPECT_TRUE(panel.isVisible());
        EXPECT_EQ(keyboard.Grabbed, moved);
        EXPECT_EQ(panel.HoldsKeyboardGrab(), moved);

        panel.HideNow();
        EXPECT_FALSE(keyboard.Grabbed);
    }
}

TEST_F(PopupPanelTest, EdgesResizeAndStoreTheUserSize)
{
    Settings::SetDefaultExpandedSections(0);
    MakePanel();
    panel->Show(true);
    const QRect before = panel->geometry();
    QWindow *window = panel->windowHandle();
    const QPoint right(before.width() - 3, before.height() / 2);
    QTest::mousePress(window, Qt::LeftButton, {}, right);
    EXPECT_TRUE(panel->Resizing);
    EXPECT_TRUE(panel->ResizeEdges.Right && !panel->ResizeEdges.Top);
    QTest::mouseMove(window, right + QPoint(80, 0));
    QTest::mouseRelease(window, Qt::LeftButton, {}, right + QPoint(80, 0));
    EXPECT_FALSE(panel->Resizing);
    EXPECT_EQ(panel->geometry().width(), before.width() + 80);
    EXPECT_EQ(panel->geometry().topLeft(), before.topLeft());
    EXPECT_FLOAT_EQ(Settings::PanelUserWidth(), float(before.width() + 80));

    const QPoint corner(3, 3);
    QTest::mousePress(window, Qt::LeftButton, {}, corner);
    EXPECT_TRUE(panel->ResizeEdges.Left && panel->ResizeEdges.Top);
    QTest::mouseRelease(window, Qt::LeftButton, {}, corner);
    // A press inside is not a resize.
    QTest::mousePress(window, Qt::LeftButton, {}, QPoint(100, panel->height() / 2));
    EXPECT_FALSE(panel->Resizing);
    QTest::mouseRelease(window, Qt::LeftButton, {}, QPoint(100, panel->height() / 2));
}

TEST_F(PopupPanelTest, KeyboardDrivesTheSections)
{
    Settings::SetSectionColumns(1);
    Settings::SetDefaultExpandedSections(0);
    MakePanel();
    GiveRows(PanelSectionKind::Clipboard, 4);
    GiveRows(PanelSectionKind::Snippets, 2);
    int palette = 0;
    panel->PaletteRequested = [&] { ++palette; };
    panel->Show(false);
    PopupPanelView *view = panel->View;
    PanelSectionView *clipboard = SectionOf(*panel, PanelSectionKind::Clipboard);
    PanelSectionView *snippets = SectionOf(*panel, PanelSectionKind::Snippets);

    Key(Qt::Key_Return); // consumed without focus, nothing runs
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(panel->isVisible());
    Key(Qt::Key_Down);
    EXPECT_EQ(FocusedRow(), view->ShownSections.first()->Header);
    Key(Qt::Key_Right);
    EXPECT_TRUE(clipboard->IsExpanded);
    EXPECT_EQ(FocusedRow(), clipboard->Header);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    EXPECT_EQ(FocusedRow(), clipboard->Rows[1]);
    Key(Qt::Key_Right); // a row: nothing
    EXPECT_EQ(FocusedRow(), clipboard->Rows[1]);
    EXPECT_EQ(FocusedCount(), 1);

    Key(Qt::Key_S, Qt::ShiftModifier); // the Snippets mnemonic
    EXPECT_TRUE(snippets->IsExpanded);
    EXPECT_FALSE(clipboard->IsExpanded);
    EXPECT_EQ(FocusedRow(), snippets->Rows[0]);
    Key(Qt::Key_0);
    Key(Qt::Key_2);
    EXPECT_EQ(runs, (QList<std::pair<int, int>> { { 2, 1 } }));
    EXPECT_FALSE(panel->isVisible()); // an item ran: the panel hides

    panel->Show(false);
    view->FocusSection(PanelSectionKind::Clipboard);
    EXPECT_TRUE(clipboard->IsExpanded);
    EXPECT_EQ(FocusedRow(), clipboard->Rows[0]);
    view->FocusSection(PanelSectionKind::Clipboard);
    EXPECT_EQ(FocusedRow(), clipboard->Rows[0]);
    Settings::SetSectionOrder({ 1, 2 });
    view->Relayout();
    view->FocusSection(PanelSectionKind::Timer); // not shown: nothing
    EXPECT_EQ(FocusedRow(), clipboard->Rows[0]);

    // Space opens the palette (Shift allowed, Super not); Ctrl+Shift+A too, but not with Alt.
    Key(Qt::Key_Space, Qt::ShiftModifier);
    Key(Qt::Key_Space, Qt::MetaModifier);
    Key(Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier);
    Key(Qt::Key_A, Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier);
    EXPECT_EQ(palette, 2);
    // Tab does not move Qt's focus off the content view.
    Key(Qt::Key_Tab);
    EXPECT_TRUE(view->hasFocus() || !QApplication::focusWidget());

    // Escape collapses first, then fades the panel.
    Key(Qt::Key_Escape);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(clipboard->IsExpanded);
    EXPECT_EQ(FocusedRow(), clipboard->Header);
    Key(Qt::Key_Escape);
    EXPECT_TRUE(WaitUntil([&] { return !panel->isVisible(); }, 2s));
}

TEST_F(PopupPanelTest, AfterEscapeTheHiddenPanelWaitsAtTheShownSize)
{
    Settings::SetDefaultExpandedSections(1);
    MakePanel();
    GiveRows(PanelSectionKind::Clipboard, 30);
    panel->Show(false);
    const QSize shown = panel->size();
    QBackingStore *store = panel->backingStore();
    ASSERT_TRUE(WaitUntil([&] { return store->size() == shown; }, 5s));

    // Escape folds the section: the panel shrinks while it shows, and its next paint shrinks the backing store.
    Key(Qt::Key_Escape);
    ASSERT_LT(panel->height(), shown.height());
    ASSERT_TRUE(WaitUntil([&] { return store->size() == panel->size(); }, 5s));
    Key(Qt::Key_Escape);
    ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }, 2s));
    // Once the hide's turn is over, the hidden window and its store have the size the next show has.
    scheduler->Advance(0);
    EXPECT_TRUE(SectionOf(*panel, PanelSectionKind::Clipboard)->IsExpanded);
    EXPECT_EQ(panel->size(), shown);
    EXPECT_EQ(store->size(), shown);
    panel->Show(false);
    EXPECT_EQ(panel->size(), shown);
}

TEST_F(PopupPanelTest, TheFirstShowIsPreparedAheadWithoutShowing)
{
    Settings::SetDefaultExpandedSections(1);
    MakePanel();
    GiveRows(PanelSectionKind::Clipboard, 30);
    PanelSectionView *clipboard = SectionOf(*panel, PanelSectionKind::Clipboard);
    panel->PrepareFirstShow();
    scheduler->Advance(0);
    EXPECT_FALSE(panel->isVisible());
    EXPECT_FALSE(panel->windowHandle()->isVisible());
    EXPECT_EQ(panel->ShowGeneration, 0);
    // Laid out, sized and backed as the show will be, its rows built.
    EXPECT_TRUE(clipboard->IsExpanded);
    const QSize prepared = panel->size();
    EXPECT_EQ(panel->backingStore()->size(), prepared);
    const QList<HoverRowView *> rows = clipboard->Rows;
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_NE(rows.first(), nullptr);

    panel->Show(false);
    EXPECT_EQ(panel->size(), prepared);
    EXPECT_EQ(clipboard->Rows, rows);

    // Once the panel has shown, there is nothing left to prepare: a shown panel stays as it is.
    const QRect shown = panel->geometry();
    panel->PrepareFirstShow();
    scheduler->Advance(0);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(panel->geometry(), shown);
}

TEST(EntranceSpring, ScaleFollowsTheDampedSpring)
{
    struct Case
    {
        double Seconds;
        double Scale;
    };
    const Case cases[] = {
        { 0.0, 0.92 },      { 0.05, 0.940676 },
        { 0.1, 0.971072 },  { 0.188, 1.000003 }, // the offset crosses zero here, but the spring swings on
        { 0.25, 1.003678 }, // past full size
        { 0.4, 1.000426 },  { 0.59, 0.999917 },
    };
    for (const Case &c : cases)
        EXPECT_NEAR(EntranceSpring::ScaleAt(c.Seconds), c.Scale, 1e-5) << c.Seconds;
    EXPECT_NEAR(EntranceSpring::Duration(), 0.5958, 1e-4);
    EXPECT_EQ(EntranceSpring::ScaleAt(EntranceSpring::Duration()), 1.0);
    EXPECT_EQ(EntranceSpring::ScaleAt(5.0), 1.0);
    for (double t = EntranceSpring::Duration(); t < 2.0; t += 0.001)
        ASSERT_LT(std::abs(EntranceSpring::Offset(t)), 1e-3) << t;
}

TEST_F(PopupPanelTest, EntranceScalesInAndLeavesNoEffect)
{
    Settings::SetDefaultExpandedSections(1);
    // Each picture from a new panel's first show: a show after another one may find the pointer over the rail or
    // a different screen beneath, which would differ for reasons of their own.
    const auto showFresh = [this] {
        panel.reset();
        MakePanel();
        GiveRows(PanelSectionKind::Clipboard, 3);
        panel->Show(false);
    };
    showFresh();
    EXPECT_EQ(panel->View->graphicsEffect(), nullptr);
    const QImage still = panel->grab().toImage();

    Settings::SetPanelNoOpenAnimation(false);
    showFresh();
    PopupPanelView *view = panel->View;
    ASSERT_NE(view->graphicsEffect(), nullptr);
    scheduler->Advance(48);
    const QImage moving = panel->grab().toImage();
    const QPoint nearEdge(4, panel->height() / 2);
    EXPECT_NE(moving.pixelColor(nearEdge), still.pixelColor(nearEdge));
    scheduler->Advance(530); // 0.578 s: still settling
    EXPECT_NE(view->graphicsEffect(), nullptr);
    scheduler->Advance(32);
    EXPECT_EQ(view->graphicsEffect(), nullptr);
    EXPECT_EQ(panel->grab().toImage(), still);

    // Stopped mid-way by every path that removes the animations.
    const std::function<void()> stops[] = {
        [&] { panel->HideNow(); }, [&] { panel->KeepOpen(); }, [&] { panel->Show(true); }, // a visible panel only moves
    };
    for (const auto &stop : stops) {
        panel->HideNow();
        panel->Show(false);
        scheduler->Advance(100);
        ASSERT_NE(view->graphicsEffect(), nullptr);
        stop();
        EXPECT_EQ(view->graphicsEffect(), nullptr);
        scheduler->Advance(1000);
        EXPECT_EQ(view->graphicsEffect(), nullptr);
        EXPECT_DOUBLE_EQ(panel->windowOpacity(), 1.0);
    }
    // The fade's end takes the effect with it.
    panel->HideNow();
    panel->Show(false);
    panel->HideAnimated();
    ASSERT_TRUE(WaitUntil([&] { return !panel->isVisible(); }, 2s));
    EXPECT_EQ(view->graphicsEffect(), nullptr);
}

TEST_F(PopupPanelTest, SuperReturnAndMenuKeyOpenTheFocusedMenu)
{
    Settings::SetSectionColumns(1);
    Settings::SetDefaultExpandedSections(0);
    MakePanel();
    SectionOf(*panel, PanelSectionKind::Clipboard)->Def->Items = [] {
        PanelItemList rows;
        for (int i = 0; i < 2; ++i) {
            auto row = Row(QStringLiteral("Row %1").arg(i + 1));
            row->ContextMenu = { { QStringLiteral("Pin %1").arg(i + 1), [] {} } };
            rows.append(row);
        }
        return rows;
    };
    PanelData::Bump(PanelSectionKind::Clipboard);
    scheduler->Advance(1000);
    panel->Show(false);
    PopupPanelView *view = panel->View;
    PanelSectionView *clipboard = SectionOf(*panel, PanelSectionKind::Clipboard);

    struct Opened
    {
        QStringList Titles;
        QPoint At;
    };
    QList<Opened> opened;
    view->PopupMenu = [&](PanelMenu &menu, QPoint at) {
        Opened entry { {}, at };
        for (QAction *action : menu.Menu()->actions())
            entry.Titles.append(action->text());
        opened.append(entry);
    };

    Key(Qt::Key_Return, Qt::MetaModifier); // nothing focused: nothing opens
    Key(Qt::Key_Menu);
    EXPECT_TRUE(opened.isEmpty());

    Key(Qt::Key_Down);
    ASSERT_EQ(FocusedRow(), clipboard->Header);
    Key(Qt::Key_Return, Qt::MetaModifier);
    ASSERT_EQ(opened.size(), 1);
    QStringList headerTitles;
    for (const PanelMenuEntry &entry : clipboard->Def->HeaderActions)
        headerTitles.append(entry.Title);
    EXPECT_EQ(opened[0].Titles, headerTitles);
    EXPECT_EQ(opened[0].At, clipboard->Header->mapToGlobal(QPoint(0, clipboard->Header->height())));
    EXPECT_FALSE(clipboard->IsExpanded); // Super+Return opens the menu instead of toggling

    Key(Qt::Key_Right);
    Key(Qt::Key_Down);
    Key(Qt::Key_Down);
    ASSERT_EQ(FocusedRow(), clipboard->Rows[1]);
    const QPoint rowCorner = clipboard->Rows[1]->mapToGlobal(QPoint(0, clipboard->Rows[1]->height()));
    Key(Qt::Key_Return, Qt::MetaModifier);
    Key(Qt::Key_Menu);
    ASSERT_EQ(opened.size(), 3);
    for (int i = 1; i < 3; ++i) {
        EXPECT_EQ(opened[i].Titles, QStringList { QStringLiteral("Pin 2") });
        EXPECT_EQ(opened[i].At, rowCorner);
    }
    EXPECT_TRUE(runs.isEmpty());
    EXPECT_TRUE(panel->isVisible());
}

TEST_F(PopupPanelTest, LooksOfTheWholePanel)
{
    Settings::SetShowDigitHints(true);
    Settings::SetDefaultExpandedSections(1 | 2);
    Settings::SetSectionColumns(2);
    const Favorite web
        = MakeFavorite(FavoriteType::Url, QStringLiteral("example.org"), QStringLiteral("https://example.org"));
    const Favorite separator = MakeFavorite(FavoriteType::Separator, QString(), QStringLiteral("-"));
    Settings::SetFavorites({ web, separator, web });
    for (const char *theme : { "Default", "Paper" }) {
        ThemeService::SetTheme(QLatin1String(theme));
        MakePanel();
        GiveRows(PanelSectionKind::Clipboard, 5);
        GiveRows(PanelSectionKind::Snippets, 3);
        panel->Show(true);
        Key(Qt::Key_Down);
        Key(Qt::Key_Down);
        const QImage shot = panel->grab().toImage();
        SaveLookShot(shot, QStringLiteral("popup-panel-%1").arg(QString::fromLatin1(theme).toLower()));
        // The background spans the whole window, and the focused row is highlighted.
        EXPECT_EQ(panel->View->size(), panel->size());
        const HoverRowView *focused = SectionOf(*panel, PanelSectionKind::Clipboard)->Rows[0];
        const HoverRowView *plain = SectionOf(*panel, PanelSectionKind::Clipboard)->Rows[2];
        const auto pixel = [&](const HoverRowView *row) {
            return shot.pixelColor(row->mapTo(panel.get(), QPoint(row->width() - 30, row->height() / 2)));
        };
        EXPECT_NE(pixel(focused), pixel(plain)) << theme;
        panel.reset();
    }
}

// The stored rail picture is decoded from its HEIC file and covers the rail.
TEST_F(PopupPanelTest, TheStoredRailPictureCoversTheRail)
{
    Bundle::SetResourceFolderForTesting(QStringLiteral(TAVRENK_SOURCE_DIR "/resources"));
    const RailShot::Picture picture = RailShot::Vivid();
    ASSERT_FALSE(picture.Decoded.isNull());
    Settings::SetRailImageName(picture.Preset.Name());
    MakePanel();
    panel->Show(false);
    // The picture is decoded off the show path: it may arrive a moment after the first paint.
    QImage shot, band;
    const auto railShows = [&] {
        shot = panel->grab().toImage();
        band = shot.copy(0, 0, shot.width(), Settings::RailIconSize() + 16);
        return RailShot::Shows(band, picture.Decoded);
    };
    WaitUntil(railShows, 10s);
    const QColor background = shot.pixelColor(shot.width() - 3, shot.height() / 2);
    ASSERT_GT(RailShot::Distance(background, RailShot::ProbeMean(RailShot::Covered(picture.Decoded, band.size()))), 40);
    EXPECT_TRUE(RailShot::Shows(band, picture.Decoded))
        << RailShot::ProbeMean(band).name().toStdString() << " "
        << RailShot::ProbeMean(RailShot::Covered(picture.Decoded, band.size())).name().toStdString();
    Bundle::SetResourceFolderForTesting({});
}

} // namespace
