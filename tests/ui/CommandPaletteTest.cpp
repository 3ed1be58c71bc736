/*
 * Tests the command palette: a search field that narrows a table of commands by title, arrow keys,
 * Return and double clicks that choose a row, and a window size kept in Settings. RunWith
 * schedules a driver on the palette's own modal loop, waits until the field has the focus, runs
 * the driver's keys and clicks, and then rejects the palette if it is still open, so Run always
 * returns. Run gives the chosen command, or nothing when the palette was cancelled or closed. The
 * size is stored when the palette closes, and it is brought into limits when a palette opens.
 */
#include "UI/Palette/CommandPalette.h"

#include "TempHome.h"
#include "WaitUntil.h"

#include "Services/Settings.h"
#include "UI/Palette/PaletteSource.h"

#include <QLineEdit>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Command = CommandPalette::Command;

// Each command has only a title; its other fields are empty and its flag is false.
QList<Command> Commands(const QStringList &titles)
{
    QList<Command> commands;
    for (const QString &title : titles)
        commands.append({ title, {}, {}, false });
    return commands;
}

class CommandPaletteTest : public TempHomeTest
{
protected:
    // Runs the palette; `drive` runs once its loop is up and the field has the focus.
    std::optional<Command> RunWith(CommandPalette &palette, std::function<void()> drive)
    {
        // A zero-delay timer runs the body only after Run has entered its loop; driving before Run
        // would act on a palette that is not yet shown. With the palette as context, the timer is
        // dropped if the palette goes away first.
        QTimer::singleShot(0, &palette, [&palette, drive = std::move(drive)] {
            if (!WaitUntil([&] { return palette.isVisible() && palette.SearchField()->hasFocus(); })) {
                ADD_FAILURE() << "the palette never had the focus";
                palette.reject();
                return;
            }
            drive();
            // A step that did not close the palette fails the test instead of hanging it.
            if (palette.isVisible())
                palette.reject();
        });
        return palette.Run();
    }

    static int SelectedRow(CommandPalette &palette)
    {
        const QModelIndexList rows = palette.Table()->selectionModel()->selectedRows();
        // Gives -1 when no row or several rows are selected, so a lost selection shows up in the
        // recorded lists.
        return rows.size() == 1 ? rows.first().row() : -1;
    }
};

TEST_F(CommandPaletteTest, TypingNarrowsAndReturnChoosesTheSelectedRow)
{
    CommandPalette palette(Commands({ "Open Folder", "Folders", "Timer" }));
    QList<int> selectedAfterEdits;
    const auto chosen = RunWith(palette, [&] {
        EXPECT_EQ(palette.windowTitle(), QStringLiteral("Actions"));
        EXPECT_EQ(palette.SearchField()->placeholderText(), QStringLiteral("Type an action…"));
        QTest::keyClick(palette.SearchField(), Qt::Key_F);
        selectedAfterEdits << SelectedRow(palette);
        QTest::keyClick(palette.SearchField(), Qt::Key_O);
        selectedAfterEdits << SelectedRow(palette);
        // Row 0 is selected after each edit; Down then moves to row 1, and the expected result
        // shows that row holds "Open Folder" once "fo" is typed.
        QTest::keyClick(palette.SearchField(), Qt::Key_Down);
        QTest::keyClick(palette.SearchField(), Qt::Key_Return);
    });
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Title, QStringLiteral("Open Folder"));
    EXPECT_EQ(selectedAfterEdits, QList<int>({ 0, 0 }));
    EXPECT_FALSE(palette.isVisible());
}

TEST_F(CommandPaletteTest, ArrowsStopAtTheEndsAndUpWithoutSelectionTakesTheLast)
{
    CommandPalette palette(Commands({ "a", "b", "c" }));
    QList<int> rows;
    const auto chosen = RunWith(palette, [&] {
        palette.Table()->clearSelection();
        // The expected rows {2, 2, 0} trace the rule: Up with nothing selected takes the last row,
        // Down on the last row stays there, and three Ups from row 2 stop at 0.
        QTest::keyClick(palette.SearchField(), Qt::Key_Up);
        rows << SelectedRow(palette);
        QTest::keyClick(palette.SearchField(), Qt::Key_Down);
        rows << SelectedRow(palette);
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(palette.SearchField(), Qt::Key_Up);
        rows << SelectedRow(palette);
        // The keypad Enter key chooses a row just as Return does.
        QTest::keyClick(palette.SearchField(), Qt::Key_Enter);
    });
    EXPECT_EQ(rows, QList<int>({ 2, 2, 0 }));
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Title, QStringLiteral("a"));
}

TEST_F(CommandPaletteTest, ReturnWithNothingListedKeepsThePaletteOpenAndEscapeCancels)
{
    CommandPalette palette(Commands({ "Folders", "Open Folder" }));
    bool stillOpen = false;
    const auto chosen = RunWith(palette, [&] {
        QTest::keyClicks(palette.SearchField(), QStringLiteral("zz"));
        EXPECT_EQ(palette.Source()->Count(), 0);
        // Return with no rows left is ignored, and the palette stays open until Escape cancels it.
        QTest::keyClick(palette.SearchField(), Qt::Key_Return);
        stillOpen = palette.isVisible();
        QTest::keyClick(palette.SearchField(), Qt::Key_Escape);
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(chosen.has_value());
}

TEST_F(CommandPaletteTest, TheSizeIsStoredWhenClosedAndReopensAtIt)
{
    {
        CommandPalette palette(Commands({ "a" }));
        const auto chosen = RunWith(palette, [&] {
            // Closing stores the size, which Settings gives back as floats.
            palette.resize(900, 500);
            palette.close();
        });
        EXPECT_FALSE(chosen.has_value());
    }
    EXPECT_EQ(Settings::PaletteWidth(), 900.0f);
    EXPECT_EQ(Settings::PaletteHeight(), 500.0f);
    CommandPalette again(Commands({ "a" }));
    EXPECT_EQ(again.size(), QSize(900, 500));
}

TEST_F(CommandPaletteTest, OpeningSizeIsBroughtIntoItsLimits)
{
    struct Case
    {
        std::optional<QSize> Stored;
        QSize Opened;
    };
    // Sizes below 480×300 are raised to it, sizes above 1200×900 are cut to it, and a missing or
    // non-positive size gives 704×344.
    const QList<Case> cases {
        { QSize(300, 100), QSize(480, 300) },
        { QSize(5000, 1000), QSize(1200, 900) },
        { std::nullopt, QSize(704, 344) },
        { QSize(0, -5), QSize(704, 344) },
    };
    for (const Case &c : cases) {
        // Each case gets a fresh home, so the size one case stores cannot reach the next.
        const TempHome fresh;
        if (c.Stored) {
            Settings::SetPaletteWidth(static_cast<float>(c.Stored->width()));
            Settings::SetPaletteHeight(static_cast<float>(c.Stored->height()));
        }
        const CommandPalette palette(Commands({ "a" }));
        EXPECT_EQ(palette.size(), c.Opened) << c.Opened.width();
    }
}

TEST_F(CommandPaletteTest, DoubleClickChoosesARowAndBelowTheRowsDoesNothing)
{
    CommandPalette palette(Commands({ "first", "second" }));
    bool openAfterEmptyClick = false;
    const auto chosen = RunWith(palette, [&] {
        QTableView *table = palette.Table();
        const QRect last = table->visualRect(palette.Source()->index(1, 0));
        // A double click 40 pixels below the last row hits no row, so the palette must stay open.
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, QPoint(last.center().x(), last.bottom() + 40));
        openAfterEmptyClick = palette.isVisible();
        // The single click selects the row first; the double click then chooses it.
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, last.center());
        QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, last.center());
    });
    EXPECT_TRUE(openAfterEmptyClick);
    ASSERT_TRUE(chosen.has_value());
    EXPECT_EQ(chosen->Title, QStringLiteral("second"));
}

TEST_F(CommandPaletteTest, TheShortcutIsShownButNeverMatched)
{
    CommandPalette palette({ { QStringLiteral("x"), QStringLiteral("S"), {}, false } });
    // Refilter fills the table without any typing. Typing the shortcut text then matches nothing,
    // because only titles are searched.
    palette.Refilter();
    EXPECT_EQ(palette.Source()->index(0, 1).data().toString(), QStringLiteral("S"));
    palette.SearchField()->setText(QStringLiteral("S"));
    EXPECT_EQ(palette.Source()->Count(), 0);
}

}
