/*
 * Tests the Sections tab, where each panel section has a row with a visibility box, a drag handle,
 * an expanded box and a column choice. Rows are found by object name and read in screen order, and
 * DragRow sends raw mouse events so that dropping goes through the rows' own press, move and
 * release handling. Results are read back from the stored order string, from Settings, and from
 * the fixture's version snapshots and count of theme notices. In the stored orders shown here,
 * Clipboard is 1, Snippets 2 and Folders 8.
 */
#include "PrefsFixture.h"

#include "Services/Settings.h"
#include "UI/Panel/SectionRowView.h"
#include "UI/Preferences/PreferencesWindowController.h"
#include "platform/UserDefaults.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>

namespace {

class SectionsTab : public PrefsFixture
{
protected:
    // The rows as shown, top to bottom.
    QList<SectionRowView *> Rows() const
    {
        QList<SectionRowView *> rows;
        // Hidden rows are left out; the rest are sorted by their y position because child order
        // does not follow the screen.
        for (SectionRowView *row : Find("sections.rows")->findChildren<SectionRowView *>()) {
            if (!row->isHidden())
                rows << row;
        }
        std::sort(rows.begin(), rows.end(), [](auto *a, auto *b) { return a->y() < b->y(); });
        return rows;
    }

    QStringList Titles() const
    {
        QStringList titles;
        for (SectionRowView *row : Rows())
            titles << row->objectName().mid(QStringLiteral("sections.row.").size());
        return titles;
    }

    QString StoredOrder() const
    {
        return UserDefaults::Standard().StringForKey(QStringLiteral("Panel.SectionOrder")).value_or(QString());
    }

    // A press on the row's free space, a vertical drag by dy in steps, and the release; positions are global,
    // as the row moves under the pointer.
    static void DragRow(SectionRowView *row, int dy)
    {
        // x = 600 is meant to land on the row's free space rather than on its box or combo.
        const QPoint local(600, 15);
        // The start point is fixed globally, and every event maps it back into the row, because
        // the row moves under the pointer while it is dragged.
        const QPoint global = row->mapToGlobal(local);
        auto send = [row](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(row->mapFromGlobal(at)), QPointF(at), button, buttons, Qt::NoModifier);
            QApplication::sendEvent(row, &event);
        };
        send(QEvent::MouseButtonPress, global, Qt::LeftButton, Qt::LeftButton);
        // Moves in steps of about 10 pixels, with at least one step: dy = 70 gives 7 moves and dy
        // = 3 gives one.
        const int steps = std::max(1, std::abs(dy) / 10);
        for (int i = 1; i <= steps; ++i)
            send(QEvent::MouseMove, global + QPoint(0, dy * i / steps), Qt::NoButton, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, global + QPoint(0, dy), Qt::LeftButton, Qt::NoButton);
    }

    SectionRowView *Row(const QString &title) const
    {
        return Find<SectionRowView>(QStringLiteral("sections.row.") + title);
    }
};

}

TEST_F(SectionsTab, DefaultOrderShowsEverySectionTicked)
{
    Build();
    EXPECT_EQ(Titles(), QStringList({ "Clipboard", "Snippets", "Websites", "Folders", "Apps", "Timer", "Files" }));
    for (SectionRowView *row : Rows()) {
        EXPECT_TRUE(row->findChild<QCheckBox *>(row->objectName() + ".toggle")->isChecked());
        EXPECT_NE(row->findChild<QWidget *>(row->objectName() + ".handle"), nullptr);
        EXPECT_EQ(row->toolTip(), "Drag to reorder");
    }
}

// Turning Snippets off removes 2 from the stored order, bumps all versions and sends one theme
// notice. The unticked row moves to the end with Index −1, no handle, no expanded box and no
// tooltip. Turning it back on appends 2 at the end of the order.
TEST_F(SectionsTab, TogglingASectionRebuildsTheRowsFromInsideTheirOwnHandler)
{
    Build();
    auto before = CurrentVersions();
    Click(Find<QCheckBox>("sections.row.Snippets.toggle"));
    EXPECT_EQ(StoredOrder(), "1,4,8,16,32,64");
    EXPECT_TRUE(AllMoved(before));
    EXPECT_EQ(themeChanges, 1);
    EXPECT_EQ(Titles().last(), "Snippets");
    SectionRowView *hidden = Row("Snippets");
    EXPECT_EQ(hidden->Index, -1);
    EXPECT_FALSE(hidden->findChild<QCheckBox *>("sections.row.Snippets.toggle")->isChecked());
    EXPECT_EQ(hidden->findChild<QWidget *>("sections.row.Snippets.handle"), nullptr);
    EXPECT_EQ(hidden->findChild<QWidget *>("sections.row.Snippets.expanded"), nullptr);
    EXPECT_TRUE(hidden->toolTip().isEmpty());

    // The old rows are gone once deferred deletes ran; the click above did not free its own sender.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    before = CurrentVersions();
    Click(Find<QCheckBox>("sections.row.Snippets.toggle"));
    EXPECT_EQ(StoredOrder(), "1,4,8,16,32,64,2");
    EXPECT_TRUE(AllMoved(before));
    EXPECT_EQ(themeChanges, 2);
    EXPECT_EQ(Titles().last(), "Snippets");
}

// Clipboard is at y 0 and Snippets at y 30, yet Snippets has Index 2 because the unknown 999 still
// holds slot 1. Dragging Snippets up by 30 moves it to the front, and 999 keeps its place after
// Clipboard.
TEST_F(SectionsTab, UnknownStoredEntriesKeepTheirPlaceInTheIndexes)
{
    UserDefaults::Standard().SetString(QStringLiteral("Panel.SectionOrder"), QStringLiteral("1,999,2"));
    Build();
    SectionRowView *snippets = Row("Snippets");
    EXPECT_EQ(Row("Clipboard")->y(), 0);
    EXPECT_EQ(snippets->y(), 30);
    EXPECT_EQ(snippets->Index, 2);
    EXPECT_EQ(snippets->Count, 2);
    DragRow(snippets, -30);
    EXPECT_EQ(StoredOrder(), "2,1,999");
}

// Clipboard starts in slot 0 with rows 30 apart. 70/30 ≈ 2.3 and 50/30 ≈ 1.7 both round to slot 2,
// giving "2,4,1,…", while 3 rounds to slot 0: nothing is stored and the row snaps back to y 0.
TEST_F(SectionsTab, RowsDropIntoTheNearestSlotHalvesToEven)
{
    struct Case
    {
        int Dy;
        QString Order;
    };
    for (const Case &c : { Case { 70, "2,4,1,8,16,32,64" }, Case { 50, "2,4,1,8,16,32,64" }, Case { 3, "" } }) {
        SCOPED_TRACE(c.Dy);
        UserDefaults::Standard().Remove(QStringLiteral("Panel.SectionOrder"));
        Build();
        const auto before = CurrentVersions();
        SectionRowView *first = Row("Clipboard");
        DragRow(first, c.Dy);
        EXPECT_EQ(StoredOrder(), c.Order);
        if (c.Order.isEmpty()) {
            EXPECT_TRUE(NoneMoved(before));
            EXPECT_EQ(first->y(), 0);
        } else {
            EXPECT_TRUE(AllMoved(before));
        }
    }
}

TEST_F(SectionsTab, ExpandedStoresTheMaskWithoutBump)
{
    Settings::SetDefaultExpandedSections(4);
    Build();
    const auto before = CurrentVersions();
    auto *expanded = Find<QCheckBox>("sections.row.Clipboard.expanded");
    Click(expanded);
    // The expanded mask gains Clipboard's bit 1, turning 4 into 5; it is stored with no bump and
    // no theme notice.
    EXPECT_EQ(Settings::DefaultExpandedSections(), 5);
    Click(expanded);
    EXPECT_EQ(Settings::DefaultExpandedSections(), 4);
    EXPECT_TRUE(NoneMoved(before));
    EXPECT_EQ(themeChanges, 0);
}

TEST_F(SectionsTab, ColumnChoicesPerSectionAndForAll)
{
    Build();
    auto before = CurrentVersions();
    Choose(Find<QComboBox>("sections.row.Folders.columns"), QStringLiteral("Two"));
    // A per-section choice stores "section:columns", so Folders (8) with Two becomes "8:2".
    EXPECT_EQ(UserDefaults::Standard().StringForKey(QStringLiteral("Panel.SectionSubColumns")), "8:2");
    EXPECT_TRUE(AllMoved(before));
    EXPECT_EQ(themeChanges, 1);

    before = CurrentVersions();
    Choose(Find<QComboBox>("sections.subColumns"), QStringLiteral("Three"));
    // Picking in the shared combo stores nothing by itself; the count is written only when Apply
    // All is pressed.
    EXPECT_EQ(Settings::SubsectionColumns(), 1);
    EXPECT_TRUE(NoneMoved(before));
    Click(Find<QPushButton>("sections.applyAll"));
    EXPECT_EQ(Settings::SubsectionColumns(), 3);
    // Applying to all clears the Folders override, and every row's combo then shows the shared
    // choice.
    EXPECT_FALSE(Settings::SubsectionOverrideFor(8).has_value());
    EXPECT_TRUE(AllMoved(before));
    for (SectionRowView *row : Rows())
        EXPECT_EQ(row->findChild<QComboBox *>(row->objectName() + ".columns")->currentText(), "Three");
}

TEST_F(SectionsTab, ArrangementBoxesBumpAndNotify)
{
    Build();
    for (const char *name : { "sections.rowMajor", "sections.subRowMajor" }) {
        SCOPED_TRACE(name);
        const auto before = CurrentVersions();
        const int notices = themeChanges;
        Click(Find<QCheckBox>(name));
        EXPECT_TRUE(AllMoved(before));
        EXPECT_EQ(themeChanges, notices + 1);
    }
    EXPECT_TRUE(Settings::SectionRowMajor());
    EXPECT_TRUE(Settings::SubsectionRowMajor());
}
