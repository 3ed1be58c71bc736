#pragma once

#include "UI/Palette/PaletteCommand.h"

#include <QAbstractTableModel>
#include <QList>
#include <QStringList>

// The palette's list: every command given, folded once for the search, and the ones the last query kept in
// display order. Two columns: title, then shortcut.
class PaletteSource : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit PaletteSource(QList<PaletteCommand> commands, QObject *parent = nullptr);

    // Lists the commands matching `rawQuery`, best first; one model reset.
    void Refilter(const QString &rawQuery);
    int Count() const { return static_cast<int>(m_filtered.size()); }
    // The listed command at `row`; the row must be valid.
    const PaletteCommand &At(int row) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QList<PaletteCommand> m_all;
    QStringList m_folded;
    QList<int> m_filtered; // indices into m_all
};
