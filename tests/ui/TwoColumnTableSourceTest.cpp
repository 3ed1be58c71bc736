/*
 * Tests TwoColumnTableSource as wired by PreferencesControls::MakeTable and EnableDragReorder. The
 * fixture fills five rows and points Rows at that list. The reorder callback logs the move,
 * applies it to the list and calls Reload, since the model only shows what it read at its last
 * Reload. A drag carries the dragged row's index as text under RowDragType. A drop parses that
 * text and checks it before any callback runs.
 */
#include "TempHome.h"

#include "UI/Preferences/PreferencesControls.h"
#include "UI/Preferences/PreferencesOptions.h"
#include "UI/Preferences/TwoColumnTableSource.h"

#include <QApplication>
#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTableView>
#include <QWidget>

#include <optional>

namespace {

class ProbeSource : public TwoColumnTableSource
{
public:
    // createIndex builds an index without checking bounds. Raw can therefore point past rowCount,
    // which index() would not allow.
    QModelIndex Raw(int row, int column) const { return createIndex(row, column); }
};

class TableSource : public TempHomeTest
{
protected:
    void SetUp() override
    {
        for (int i = 0; i < 5; ++i)
            rows << TwoColumnTableSource::Row { QStringLiteral("name %1").arg(i), QStringLiteral("value %1").arg(i) };
        // Rows is read only when Reload runs. The model keeps that copy until the next Reload.
        source.Rows = [this] { return rows; };
        table = PreferencesControls::MakeTable(&page, &source, QStringLiteral("Name"), QStringLiteral("Text"));
        PreferencesControls::EnableDragReorder(table, &source, [this](int from, int to) {
            moves << std::pair { from, to };
            rows.move(from, to);
            source.Reload();
        });
        source.Reload();
    }

    static std::unique_ptr<QMimeData> Payload(const QByteArray &text)
    {
        auto data = std::make_unique<QMimeData>();
        data->setData(PreferencesOptions::RowDragType, text);
        return data;
    }

    QList<TwoColumnTableSource::Row> rows;
    QList<std::pair<int, int>> moves;
    ProbeSource source;
    QWidget page;
    QTableView *table = nullptr;
};

}

TEST_F(TableSource, DragCarriesTheRowAndDropsMoveItBetweenRows)
{
    // Dragging both cells of row 1 gives a single format whose payload is the text "1".
    std::unique_ptr<QMimeData> dragged(source.mimeData({ source.index(1, 0), source.index(1, 1) }));
    ASSERT_NE(dragged, nullptr);
    EXPECT_EQ(dragged->formats(), QStringList { "com.morsquel.tavrenk.row" });
    EXPECT_EQ(dragged->data(PreferencesOptions::RowDragType), "1");

    struct Case
    {
        int Row;
        std::optional<std::pair<int, int>> Move;
    };
    // Row is the row the drop lands before. Dropping at 1 or 2 would leave row 1 where it is, so
    // the drop is refused and nothing moves. Dropping before row 4 reports a move from 1 to 3,
    // because taking row 1 out first shifts the later rows up by one. Afterwards "name 1" sits at
    // row 3.
    for (const Case &c : { Case { 1, std::nullopt }, Case { 2, std::nullopt }, Case { 4, std::pair { 1, 3 } } }) {
        SCOPED_TRACE(c.Row);
        moves.clear();
        const bool accepted = source.dropMimeData(dragged.get(), Qt::MoveAction, c.Row, 0, {});
        EXPECT_EQ(accepted, c.Move.has_value());
        if (c.Move)
            EXPECT_EQ(moves, (QList<std::pair<int, int>> { *c.Move }));
        else
            EXPECT_TRUE(moves.isEmpty());
    }
    EXPECT_EQ(source.rowCount(), 5);
    EXPECT_EQ(source.data(source.index(3, 0), Qt::DisplayRole), "name 1");
}

TEST_F(TableSource, PayloadsAreCheckedBeforeAnythingMoves)
{
    const struct
    {
        QByteArray Text;
        bool Accepted;
    } cases[] = { { "abc", false },         { "", false },   { "5", false },
                  { "99999999999", false }, { "-1", false }, { " 2 ", true } };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        moves.clear();
        EXPECT_EQ(source.dropMimeData(Payload(c.Text).get(), Qt::MoveAction, -1, 0, {}), c.Accepted);
        EXPECT_EQ(moves.isEmpty(), !c.Accepted);
    }
    // Without a move action nothing can be dragged or dropped.
    TwoColumnTableSource still;
    still.Rows = [this] { return rows; };
    still.Reload();
    EXPECT_FALSE(still.flags(still.index(0, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(still.flags({}) & Qt::ItemIsDropEnabled);
    EXPECT_FALSE(still.dropMimeData(Payload("1").get(), Qt::MoveAction, 3, 0, {}));
    // Items can be dragged but not dropped on. Only the root index, the space between rows,
    // accepts drops.
    EXPECT_TRUE(source.flags(source.index(0, 0)) & Qt::ItemIsDragEnabled);
    EXPECT_FALSE(source.flags(source.index(0, 0)) & Qt::ItemIsDropEnabled);
    EXPECT_TRUE(source.flags({}) & Qt::ItemIsDropEnabled);
}

TEST_F(TableSource, DropsFromOutsideTheViewAreRefused)
{
    table->setGeometry(0, 0, 600, 200);
    page.show();
    const auto payload = Payload("1");
    // The drop point lies 5 px above the bottom of the viewport, below the last row.
    const QPointF at(20, table->viewport()->height() - 5);
    // A drop that no drag of this view started (another program's carries no source here).
    QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
    // A drop still sent after the refused enter moves no row and leaves the count at five.
    QDropEvent drop(at, Qt::MoveAction, payload.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &drop);
    EXPECT_TRUE(moves.isEmpty());
    EXPECT_EQ(source.rowCount(), 5);
}

TEST_F(TableSource, TheModelNeverReadsPastItsSnapshot)
{
    rows.clear();
    // Clearing the backing list changes nothing until Reload, so all five rows still read back.
    EXPECT_EQ(source.rowCount(), 5);
    EXPECT_EQ(source.data(source.index(4, 1), Qt::DisplayRole), "value 4");
    EXPECT_FALSE(source.data(source.Raw(7, 0), Qt::DisplayRole).isValid());
    source.Reload();
    EXPECT_EQ(source.rowCount(), 0);
}

TEST_F(TableSource, TableLooksAsTheWindowsExpect)
{
    // Fixed sizes: a 140 px name column, a 720 px text column and 20 px rows.
    EXPECT_EQ(table->columnWidth(0), 140);
    EXPECT_EQ(table->columnWidth(1), 720);
    EXPECT_EQ(table->verticalHeader()->defaultSectionSize(), 20);
    EXPECT_TRUE(table->verticalHeader()->isHidden());
    EXPECT_EQ(table->editTriggers(), QAbstractItemView::NoEditTriggers);
    EXPECT_EQ(table->selectionMode(), QAbstractItemView::SingleSelection);
    EXPECT_EQ(table->selectionBehavior(), QAbstractItemView::SelectRows);
    EXPECT_EQ(table->dragDropMode(), QAbstractItemView::InternalMove);
    EXPECT_EQ(source.headerData(0, Qt::Horizontal, Qt::DisplayRole), "Name");
}
