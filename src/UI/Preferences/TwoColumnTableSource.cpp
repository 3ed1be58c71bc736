/*
 * Serves a two-column table from a snapshot of `Rows`, taken by Reload between beginResetModel and
 * endResetModel, so cells only ever read that copy. A drag carries the dragged row's index as text
 * under the preferences row type. DropMove turns a drop between rows into a (from, to) pair, and
 * dropMimeData hands that pair to `Move`, which changes the stored list and reloads.
 * canDropMimeData and dropMimeData both decide through DropMove, so a drop shown as accepted is
 * the one carried out.
 */
#include "UI/Preferences/TwoColumnTableSource.h"

#include "Services/TextNumbers.h"
#include "UI/Preferences/PreferencesOptions.h"

#include <QMimeData>

TwoColumnTableSource::TwoColumnTableSource(QObject *parent)
    : QAbstractTableModel(parent)
{
}

void TwoColumnTableSource::SetHeaders(const QString &first, const QString &second)
{
    m_firstHeader = first;
    m_secondHeader = second;
    // Sections 0 and 1 are both columns, so the view repaints both titles.
    Q_EMIT headerDataChanged(Qt::Horizontal, 0, 1);
}

void TwoColumnTableSource::Reload()
{
    beginResetModel();
    // Without a Rows callback the table is simply empty.
    m_rows = Rows ? Rows() : QList<Row>();
    endResetModel();
}

int TwoColumnTableSource::rowCount(const QModelIndex &parent) const
{
    // A flat table: only the invisible root has rows, so any valid parent gets none.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int TwoColumnTableSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant TwoColumnTableSource::data(const QModelIndex &index, int role) const
{
    // Bounds come from the snapshot, so a stale index from the view yields an empty variant.
    if (!index.isValid() || index.row() < 0 || index.row() >= m_rows.size())
        return {};
    // The tooltip repeats the display text, so a cut-off cell can be read whole on hover.
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const Row &row = m_rows[index.row()];
    return index.column() == 0 ? row.first : row.second;
}

QVariant TwoColumnTableSource::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    // Any section other than 0 gets the second title.
    return section == 0 ? m_firstHeader : m_secondHeader;
}

Qt::ItemFlags TwoColumnTableSource::flags(const QModelIndex &index) const
{
    // Items never take drops, so a drop always lands between rows; the root takes them while rows can move.
    if (!index.isValid())
        return Move ? Qt::ItemIsDropEnabled : Qt::NoItemFlags;
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
    if (Move)
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TwoColumnTableSource::mimeTypes() const { return { PreferencesOptions::RowDragType }; }

QMimeData *TwoColumnTableSource::mimeData(const QModelIndexList &indexes) const
{
    if (!Move || indexes.isEmpty())
        return nullptr;
    // Qt's drag machinery takes ownership of the returned QMimeData.
    auto *data = new QMimeData;
    // Only the first index's row is sent, so a drag moves one row. For example, row 3 becomes the
    // text "3".
    data->setData(PreferencesOptions::RowDragType, TextNumbers::FormatInt(indexes.first().row()).toUtf8());
    return data;
}

Qt::DropActions TwoColumnTableSource::supportedDropActions() const { return Qt::MoveAction; }

Qt::DropActions TwoColumnTableSource::supportedDragActions() const { return Qt::MoveAction; }

std::optional<std::pair<int, int>> TwoColumnTableSource::DropMove(const QMimeData *data, int row,
                                                                  const QModelIndex &parent) const
{
    // A valid parent means a drop onto an item, which is refused; only drops on the root, between
    // rows, are accepted.
    if (!Move || !data || parent.isValid() || !data->hasFormat(PreferencesOptions::RowDragType))
        return std::nullopt;
    const int count = rowCount();
    // A row of -1 (the empty space below the rows) or any out-of-range row means the end. With 4
    // rows, -1 becomes 4.
    if (row < 0 || row > count)
        row = count;
    const std::optional<int> from
        = TextNumbers::ParseInt32(QString::fromUtf8(data->data(PreferencesOptions::RowDragType)));
    // The payload is outside input: only a row of this table may move.
    if (!from || *from < 0 || *from >= count)
        return std::nullopt;
    // The insertion point counts rows before the moved row leaves. Dragging row 1 to before row 3
    // gives to = 2. Dragging row 3 to row 0 gives to = 0. Dropping row 2 at 2 or 3 gives 2, which
    // is no move.
    const int to = row > *from ? row - 1 : row;
    if (to == *from)
        return std::nullopt;
    return std::pair { *from, to };
}

bool TwoColumnTableSource::canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                           const QModelIndex &parent) const
{
    // This is the same test as dropMimeData, so the view's drop indicator matches the outcome.
    return action == Qt::MoveAction && DropMove(data, row, parent).has_value();
}

bool TwoColumnTableSource::dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int,
                                        const QModelIndex &parent)
{
    if (action != Qt::MoveAction)
        return false;
    const auto move = DropMove(data, row, parent);
    if (!move)
        return false;
    // Move saves and reloads the list, which resets this model.
    const auto callback = Move;
    callback(move->first, move->second);
    return true;
}
