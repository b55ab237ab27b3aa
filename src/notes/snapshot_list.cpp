/*
 * Serves the list of snapshots to a table view. The constructor and reload() fill one vector from
 * ListSnapshots(), and data() and headerData() only read from it, one row per snapshot in the
 * order it gives. Three columns show the date, the time and the note count.
 */
#include "snapshot_list.h"

#include "translate.h"

#include <QLocale>

TSnapshotList::TSnapshotList(QObject *parent) : QAbstractTableModel(parent), m_snapshots(ListSnapshots())
{ }

int TSnapshotList::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so only the invalid root has rows and any valid parent has none.
    return parent.isValid() ? 0 : int(m_snapshots.size());
}

int TSnapshotList::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TSnapshotList::data(const QModelIndex &index, int role) const
{
    // checkIndex turns away rows out of range, so the at() inside snapshot() is not reached with a
    // bad row.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const SnapshotInfo &s = snapshot(index.row());
    // Alignment is answered before the DisplayRole filter below, which would otherwise return
    // nothing for it.
    if (role == Qt::TextAlignmentRole && index.column() == ColNotes)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole)
        return {};
    const QLocale locale = QLocale::system();
    switch (index.column()) {
    case ColDate:
        return locale.toString(s.taken.date(), QLocale::ShortFormat);
    case ColTime:
        return locale.toString(s.taken.time(), QLocale::ShortFormat);
    case ColNotes:
        // An older snapshot without its manifest: the count is not known.
        return s.noteCount < 0 ? QString() : locale.toString(qlonglong(s.noteCount));
    default:
        return {};
    }
}

QVariant TSnapshotList::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case ColDate:
        return Tr("Date");
    case ColTime:
        return Tr("Time");
    case ColNotes:
        return Tr("Notes");
    default:
        return {};
    }
}

void TSnapshotList::reload()
{
    // Bracketing the swap of the vector makes attached views drop every index into the old rows.
    beginResetModel();
    m_snapshots = ListSnapshots();
    endResetModel();
}
