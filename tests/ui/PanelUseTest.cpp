// The open panel as people use it: the countdown counts while it is up, empty sections say their message whole,
// a question asked from the rail leaves the panel on screen and gives it the keyboard back, and a screen reader
// finds a name for everything it can act on. Pictures of these states go to <build>/look.
#include "AccessibleTree.h"
#include "CountdownFixture.h"
#include "FakeDesktop.h"
#include "LookShots.h"
#include "PanelParts.h"
#include "PanelTestSupport.h"
#include "WaitUntil.h"
#include "WhenModal.h"

#include "Services/PanelData.h"
#include "Services/Settings.h"
#include "Services/SnippetStore.h"
#include "UI/Panel/FavoriteIconView.h"
#include "UI/Panel/FavoritesRailView.h"
#include "UI/Panel/HoverRowView.h"
#include "UI/Panel/PanelSectionView.h"
#include "UI/Panel/PanelSections.h"
#include "UI/Panel/PopupPanel.h"
#include "UI/Panel/PopupPanelView.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QLabel>
#include <QMessageBox>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Sends the click to the top-level window's QWindow, at the widget's centre in window coordinates,
// so it goes through the panel's own event handling like a real click.
void ClickIn(QWidget *widget)
{
    QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {}, CenterInWindow(widget));
}

}

class PanelCountdownTest : public CountdownFixture
{
protected:
    // Destroys the panel at the end of each test, before the fixture goes away.
    void TearDown() override { panel.reset(); }
    std::unique_ptr<PopupPanel> panel;
};

TEST_F(PanelCountdownTest, TheOpenPanelCountsDownInPlace)
{
    // Clipboard is expanded as well as Timer so that its builder really runs; counting those
    // builds shows whether the countdown's ticks rebuild other sections.
    Settings::SetDefaultExpandedSections(int(PanelSectionKind::Timer) | int(PanelSectionKind::Clipboard));
    panel = std::make_unique<PopupPanel>();
    int clipboardBuilds = 0;
    PanelSectionView *clipboard = SectionOf(*panel, PanelSectionKind::Clipboard);
    // The original builder is copied into the wrapper, so the wrapper still returns the real rows
    // after it replaces Def->Items; each call only adds one to the counter.
    const auto build = clipboard->Def->Items;
    clipboard->Def->Items = [&clipboardBuilds, build] {
        ++clipboardBuilds;
        return build();
    };
    // Five minutes minus the one second ticked before the show gives the first title, 4:59.
    timer.Start(5min);
    TickAfter(1s);
    panel->Show(false);
    PanelSectionView *section = SectionOf(*panel, PanelSectionKind::Timer);
    ASSERT_TRUE(section->IsExpanded);
    ASSERT_EQ(section->Rows.size(), 2);
    HoverRowView *countdown = section->Rows[0];
    EXPECT_EQ(countdown->Title(), QStringLiteral("4:59 remaining — pause"));
    // The keyboard rests on the countdown row while it counts.
    QTest::keyClick(panel->windowHandle(), Qt::Key_T);
    ASSERT_TRUE(countdown->IsFocused);
    // Builds seen before the ticks; the count must not change while the countdown runs.
    const int builds = clipboardBuilds;

    // Three one-second ticks take 4:59 to 4:56. The row must be the same object, so the title is
    // updated in place rather than rebuilt, which is why it keeps the focus.
    TickAfter(1s);
    TickAfter(1s);
    TickAfter(1s);
    EXPECT_EQ(section->Rows[0], countdown);
    EXPECT_EQ(countdown->Title(), QStringLiteral("4:56 remaining — pause"));
    // The screen reader's name follows the title as it changes.
    EXPECT_EQ(countdown->accessibleName(), countdown->Title());
    EXPECT_TRUE(countdown->IsFocused);
    EXPECT_EQ(clipboardBuilds, builds);
    SaveLookShot(panel->grab().toImage(), QStringLiteral("panel-countdown"));

    // The row still does what the current state asks.
    QTest::keyClick(panel->windowHandle(), Qt::Key_Return);
    // Return on the focused countdown row acts on the running state, so the timer pauses.
    EXPECT_EQ(timer.State(), CountdownTimerService::Paused);

    // A new state while the panel is up brings its own rows.
    panel->Show(false);
    timer.Resume();
    timer.Reset();
    EXPECT_EQ(section->Rows.size(), int(Settings::TimerPresets().size()));
    EXPECT_EQ(section->Rows[0]->Title(), PanelSections::TimerPresetLabel(Settings::TimerPresets().first()));
    EXPECT_EQ(clipboardBuilds, builds);
}

// Each test runs in a temporary home and holds a FakeWorkspace for its whole lifetime.
class PanelUseTest : public TempHomeTest
{
protected:
    void TearDown() override { panel.reset(); }

    // Each call makes a fresh panel. Waiting until the window is exposed means later geometry
    // checks and grabs use a real, painted window; EXPECT lets the test go on if the wait fails.
    PopupPanel &ShowPanel()
    {
        panel = std::make_unique<PopupPanel>();
        panel->Show(false);
        EXPECT_TRUE(QTest::qWaitForWindowExposed(panel.get()));
        return *panel;
    }

    FakeWorkspace workspace;
    std::unique_ptr<PopupPanel> panel;
};

TEST_F(PanelUseTest, EmptySectionsSayTheirMessageWhole)
{
    // Every list is emptied and trash is hidden, so each section has nothing to show but its
    // message. Starting all collapsed lets the single toggle below expand each one.
    Settings::SetShowTrashInFolders(false);
    Settings::SetListFolders({});
    Settings::SetListUrls({});
    Settings::SetListApps({});
    Settings::SetDefaultExpandedSections(0);
    ShowPanel();
    const std::pair<PanelSectionKind, QString> cases[] = {
        { PanelSectionKind::Snippets, "No snippets yet — add them in Preferences" },
        { PanelSectionKind::Urls, "No websites yet — add them in Preferences" },
        { PanelSectionKind::Folders, "No folders yet — add them in Preferences" },
        { PanelSectionKind::Apps, "No apps yet — add them in Preferences" },
        { PanelSectionKind::Files, "No files yet — add them in Preferences" },
    };
    int wrapped = 0;
    for (const auto &[kind, message] : cases) {
        SCOPED_TRACE(message.toStdString());
        PanelSectionView *section = SectionOf(*panel, kind);
        section->ToggleFromClick();
        QLabel *label = nullptr;
        // The label is the last one visible within the section; labels that are built but hidden
        // are skipped.
        for (QLabel *candidate : section->ItemsView->findChildren<QLabel *>())
            if (candidate->isVisibleTo(section))
                label = candidate;
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->text(), message);
        // Every line of the text has room, inside the section's backdrop and the panel.
        EXPECT_LE(label->heightForWidth(label->width()), label->height());
        const QRect inItems(label->mapTo(section->ItemsView, QPoint(0, 0)), label->size());
        EXPECT_TRUE(section->ItemsView->rect().contains(inItems));
        const QRect inPanel(label->mapTo(panel.get(), QPoint(0, 0)), label->size());
        EXPECT_TRUE(panel->rect().contains(inPanel));
        // A label taller than one and a half lines holds at least two lines, so it counts as
        // wrapped.
        wrapped += label->height() > label->fontMetrics().height() * 1.5;
        if (kind == PanelSectionKind::Urls) {
            // The picture is taken once the items view has no graphics effect and the panel
            // matches its view's size, that is, once the expansion has settled.
            EXPECT_TRUE(WaitUntil(
                [&] { return !section->ItemsView->graphicsEffect() && panel->size() == panel->View->size(); }, 5s));
            SaveLookShot(panel->grab().toImage(), QStringLiteral("panel-empty-websites"));
        }
    }
    // At the default width the messages do not fit on one line.
    EXPECT_GT(wrapped, 0);
}

TEST_F(PanelUseTest, RailQuestionsKeepThePanelAndGiveItTheKeyboardBack)
{
    // This path under the temporary home is never created, so clicking the favorite raises the
    // question about a missing favorite.
    const QString gone = home.Home() + QStringLiteral("/gone");
    Settings::SetFavorites({ MakeFavorite(FavoriteType::Folder, QStringLiteral("Gone"), gone) });
    ShowPanel();
    // The panel must hold activation first; otherwise getting it back at the end would prove
    // nothing.
    ASSERT_TRUE(WaitUntil([&] { return panel->isActiveWindow(); }, 5s));

    struct Case
    {
        const char *What;
        std::function<void()> Ask;
    };
    const Case cases[] = {
        { "missing favorite, Keep", [&] { ClickIn(panel->View->Rail->Icons[0]); } },
        { "Add URL…, Cancel",
          [&] {
              // ChooseFromNextMenu arranges for the next menu to pick "Add URL…"; clicking the
              // visible "Add favorite" button opens that menu, and the URL question follows.
              ChooseFromNextMenu(QStringLiteral("Add URL…"));
              for (HoverRowView *button : panel->View->Rail->findChildren<HoverRowView *>())
                  if (button->isVisible() && button->accessibleName() == QLatin1String("Add favorite"))
                      ClickIn(button);
          } },
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.What);
        bool shownDuringQuestion = false;
        // The handler runs when the dialog appears. It records whether the panel stays visible at
        // full opacity while the question is up, then answers with Escape.
        WhenModal([&](QWidget *dialog) {
            // The question has taken the keyboard: the panel has heard of its loss by now.
            ASSERT_TRUE(WaitUntil([&] { return QApplication::activeWindow() == dialog; }, 5s));
            QCoreApplication::processEvents();
            shownDuringQuestion = panel->isVisible() && panel->windowOpacity() == 1.0;
            QTest::keyClick(dialog, Qt::Key_Escape);
        });
        // Asking happens after the handler is in place, so the dialog it opens is caught.
        c.Ask();
        // The question is over once no modal widget is left.
        ASSERT_TRUE(WaitUntil([] { return !QApplication::activeModalWidget(); }, 10s));
        EXPECT_TRUE(shownDuringQuestion);
        EXPECT_TRUE(WaitUntil([&] { return panel->isActiveWindow() && panel->View->hasFocus(); }, 5s));
        EXPECT_TRUE(panel->isVisible());
        // After the question, SuppressHide must be clear and exactly one favorite must remain:
        // Escape neither removed the missing one nor added a URL.
        EXPECT_FALSE(panel->SuppressHide);
        EXPECT_EQ(Settings::Favorites().size(), 1);
    }
}

TEST_F(PanelUseTest, EveryControlHasANameForScreenReaders)
{
    // A URL, a separator with an empty title and a folder put named icons and a separator on the
    // rail.
    Settings::SetFavorites({
        MakeFavorite(FavoriteType::Url, QStringLiteral("example.org"), QStringLiteral("https://example.org")),
        MakeFavorite(FavoriteType::Separator, QString(), QStringLiteral("-")),
        MakeFavorite(FavoriteType::Folder, QStringLiteral("Projects"), home.Home()),
    });
    // One saved snippet gives the Snippets section a row named Greeting, whose description is the
    // snippet's text.
    auto snippets = std::make_shared<SnippetList>();
    snippets->push_back(
        std::make_shared<Snippet>(Snippet { QStringLiteral("Greeting"), QStringLiteral("Hello there") }));
    SnippetStore::Save(snippets);
    Settings::SetDefaultExpandedSections(int(PanelSectionKind::Snippets) | int(PanelSectionKind::Folders));
    ShowPanel();

    QStringList nameless;
    QMap<QString, QAccessibleInterface *> byName;
    QStringList path;
    // The walk gives each node with its depth. Cutting the path to that depth and then adding the
    // class name leaves the chain of class names from the root to this node. Returning true keeps
    // the walk going.
    WalkAccessible(QAccessible::queryAccessibleInterface(panel.get()), [&](QAccessibleInterface *node, int depth) {
        const QString name = node->text(QAccessible::Name);
        path.resize(depth);
        path << QString::fromLatin1(node->object()->metaObject()->className());
        // A node counts as actionable if it can take focus or has a button or list-item role; any
        // such node without a name is reported by its path.
        const bool actionable = node->state().focusable || node->role() == QAccessible::Button
            || node->role() == QAccessible::ListItem || node->role() == QAccessible::PushButton;
        if (actionable && name.isEmpty())
            nameless << QLatin1Char('/') + path.join(QLatin1Char('/'));
        // QMap::insert replaces the entry, so when names repeat the last node visited wins.
        if (!name.isEmpty())
            byName.insert(name, node);
        return true;
    });
    EXPECT_TRUE(nameless.isEmpty()) << nameless.join(QLatin1Char('\n')).toStdString();

    const auto expectButton = [&](const QString &name) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(byName.contains(name));
        EXPECT_EQ(byName[name]->role(), QAccessible::Button);
        EXPECT_TRUE(byName[name]->state().focusable);
    };
    for (const char *name : { "Clipboard, collapsed", "Snippets, expanded", "Folders, expanded", "Greeting",
                              "Add favorite", "Preferences", "example.org", "Projects" })
        expectButton(QString::fromUtf8(name));
    // The name says it; the expanded and collapsed states would go stale in a reader (the bridge never announces
    // their change), so they are not claimed.
    for (const char *name : { "Snippets, expanded", "Clipboard, collapsed" }) {
        const QAccessible::State state = byName[QString::fromUtf8(name)]->state();
        EXPECT_FALSE(state.expanded || state.collapsed) << name;
    }
    EXPECT_EQ(byName[QStringLiteral("Greeting")]->text(QAccessible::Description), QStringLiteral("Hello there"));

    // The header's name follows its state, and the row the keyboard rests on has the reader's focus.
    QTest::keyClick(panel->windowHandle(), Qt::Key_C);
    PanelSectionView *clipboard = SectionOf(*panel, PanelSectionKind::Clipboard);
    QAccessibleInterface *header = QAccessible::queryAccessibleInterface(clipboard->Header);
    EXPECT_EQ(header->text(QAccessible::Name), QStringLiteral("Clipboard, expanded"));
    const PopupPanelView *view = panel->View;
    ASSERT_GE(view->FocusIndex, 0);
    // Focusables[FocusIndex] is the row the keyboard is on; its accessible state must say focused,
    // so a reader follows it.
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(view->Focusables[view->FocusIndex].Row)->state().focused);
}
