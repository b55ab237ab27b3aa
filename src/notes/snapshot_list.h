#pragma once

#include "snapshots.h"

#include <QAbstractTableModel>

#include <vector>

// The snapshots the restore dialog offers, newest first: the day and the
// time each was taken, in the user's short formats, and its number of notes.
class TSnapshotList : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Column { ColDate, ColTime, ColNotes, ColumnCount };

    // Filled from ListSnapshots().
    explicit TSnapshotList(QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // Reads the snapshots folder again.
    void reload();
    const SnapshotInfo &snapshot(int row) const { return m_snapshots.at(size_t(row)); }

private:
    std::vector<SnapshotInfo> m_snapshots;
};
