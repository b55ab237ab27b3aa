/*
 * Both entry points ask whether a snapshot is due, then call takeOrWarn. It compacts any journal
 * into the table before TakeSnapshot, and turns an AppError into a warning so the caller goes on.
 */
#include "snapshot_points.h"

#include "app_error.h"
#include "items.h"
#include "message_boxes.h"
#include "snapshots.h"
#include "translate.h"

namespace {

void takeOrWarn(TItems &notes)
{
    try {
        if (notes.HasJournal())
            notes.Compact();
        TakeSnapshot();
    } catch (const AppError &e) {
        ShowWarning(Tr("Ravelstock could not keep a backup of the collection: %1").arg(e.message()));
    }
}

} // namespace

void TakeDailySnapshotOrWarn(TItems &notes)
{
    if (DailySnapshotDue())
        takeOrWarn(notes);
}

void TakeSnapshotBeforeChangeOrWarn(TItems &notes)
{
    if (SnapshotBeforeChangeDue())
        takeOrWarn(notes);
}
