#pragma once

#include <QAbstractTableModel>
#include <QList>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

// The model of a two-column preferences table. It shows the rows `Rows` gave at the last Reload, never reading
// past that snapshot, so a list changed elsewhere cannot make a cell read out of range. Rows can be dragged to a
// new place while `Move` is set.
class TwoColumnTableSource : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Row = std::pair<QString, QString>;

    explicit TwoColumnTableSource(QObject *parent = nullptr);

    std::function<QList<Row>()> Rows;
    // Takes the entry out at `from` and puts it at `to` (its index after the move). None: rows cannot move.
    std::function<void(int from, int to)> Move;

    void SetHeaders(const QString &first, const QString &second);
    // Takes a fresh snapshot of Rows.
    void Reload();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDropActions() const override;
    Qt::DropActions supportedDragActions() const override;
    bool canDropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                         const QModelIndex &parent) const override;
    bool dropMimeData(const QMimeData *data, Qt::DropAction action, int row, int column,
                      const QModelIndex &parent) override;

private:
    // The moved row's index and its index after the move, or none when the drop changes nothing or is not ours.
    std::optional<std::pair<int, int>> DropMove(const QMimeData *data, int row, const QModelIndex &parent) const;

    QList<Row> m_rows;
    QString m_firstHeader;
    QString m_secondHeader;
};
