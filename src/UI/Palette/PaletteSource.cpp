/*
 * Backs the palette's two-column table. The constructor folds each command title once. Refilter
 * ranks those folded titles against the query and keeps the chosen indices, and every row accessor
 * maps a displayed row through m_filtered into m_all. Until the first Refilter nothing is listed,
 * since m_filtered starts empty.
 */
#include "UI/Palette/PaletteSource.h"

#include "UI/Palette/PaletteRanking.h"

PaletteSource::PaletteSource(QList<PaletteCommand> commands, QObject *parent)
    : QAbstractTableModel(parent)
    , m_all(std::move(commands))
{
    // m_folded stays index-aligned with m_all, so one ranked index picks both the folded title and
    // its command.
    m_folded.reserve(m_all.size());
    for (const PaletteCommand &command : std::as_const(m_all))
        m_folded.append(PaletteRanking::Fold(command.Title));
}

void PaletteSource::Refilter(const QString &rawQuery)
{
    beginResetModel();
    // The reset brackets the swap so views drop rows and selections that point into the old list.
    m_filtered = PaletteRanking::RankFoldedIndices(m_folded, rawQuery);
    endResetModel();
}

const PaletteCommand &PaletteSource::At(int row) const { return m_all[m_filtered[row]]; }

int PaletteSource::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Count(); }

int PaletteSource::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 2; }

QVariant PaletteSource::data(const QModelIndex &index, int role) const
{
    // Any role other than display and tooltip yields an empty value, as does a row past the
    // filtered count.
    if (!index.isValid() || index.row() >= Count() || (role != Qt::DisplayRole && role != Qt::ToolTipRole))
        return {};
    const PaletteCommand &command = At(index.row());
    if (role == Qt::ToolTipRole)
        return index.column() == 0 ? QVariant(command.Title) : QVariant();
    return index.column() == 0 ? command.Title : command.Shortcut;
}

Qt::ItemFlags PaletteSource::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
