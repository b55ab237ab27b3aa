#pragma once

#include <QDateTime>
#include <QString>

#include <functional>
#include <vector>

// Snapshots of the whole collection: one folder per snapshot under
// GetBackupsFolder(), named by its local time, YYYY-MM-DD-HHMMSS, with -2,
// -3 ... when that name is taken. A snapshot holds Items.xml,
// Categories.xml, the content files of notes (<unique id>.rtf) and its
// manifest, Snapshot.ini, and the notes journal should there be one. Files are hard links to the data folder's where the
// file system allows it, which is safe because the program never rewrites
// a data file in place: it only creates new files and replaces whole ones by
// a rename; the journal, which grows in place, is always copied. A snapshot is made under a hidden name and renamed only once it
// is complete and on the disk, so a folder with a snapshot's name is always
// complete. Everything here runs on the caller's thread except the removal
// of old snapshots, which a thread of its own finishes before the program
// ends.

struct SnapshotInfo
{
    QString folder; // full path, ending in '/'
    QDateTime taken; // local time, from the folder's name
    qsizetype noteCount = -1; // notes in its Items.xml; -1 when the manifest is missing
};

// Takes a snapshot of the data folder as it is on disk, then keeps only the
// newest Options().SnapshotsKept snapshots (never fewer than this one). The
// time is Now(). Throws AppError naming the folder and the system's reason
// when it cannot be made; nothing of it is left then.
SnapshotInfo TakeSnapshot();

// At the first save of each day: whether a snapshot is to be taken, that
// is unless one was taken today already, snapshots are turned off
// (SnapshotsKept is 0) or there is no table yet. Only the first call of a
// day looks at the disk, and it counts the day as done, so that a failing
// snapshot is reported once a day rather than at every save.
bool DailySnapshotDue();
// Forgets the day of the last daily snapshot.
void ResetSnapshotDayForTesting();

// Before a change of many notes at once (an import, emptying the Trash):
// whether a snapshot is to be taken, that is unless snapshots are turned off.
bool SnapshotBeforeChangeDue();

// The complete snapshots, newest first.
std::vector<SnapshotInfo> ListSnapshots();

// Puts the snapshot's tables and content files in place of the data
// folder's, in one atomic swap of folders; the collection as it was just
// before becomes a snapshot of its own, so that a restore can be undone.
// The file that holds the collection lock stays the same file, so the lock
// keeps holding. Throws AppError, leaving the data folder as it was, when
// the restore cannot be prepared; once the folders are swapped it no longer
// fails. The caller reads the tables again afterwards.
void RestoreSnapshot(const SnapshotInfo &snapshot);

// At start-up, once the collection lock is held: removes snapshots that were
// never finished, and turns what an interrupted restore left into regular
// snapshots (finishing the restore when the data folder was already
// emptied), so that no copy of the collection is lost. Throws AppError when
// the snapshots folder cannot be tidied; the start can go on then.
void TidyInterruptedSnapshots();

// Makes the file system behave as one without hard links (files are copied)
// or without the exchange of two folders' names (the restore renames twice).
void SetFileSystemForTesting(bool hardLinks, bool folderExchange);
