#include "snapshot_points.h"

#include "app_error.h"
#include "items.h"
#include "message_boxes.h"
#include "snapshots.h"
#include "translate.h"

namespace {

template <class Take>
void takeOrWarn(Take take)
{
    try {
        take();
    } catch (const AppError &e) {
        ShowWarning(Tr("Ravelstock could not keep a backup of the collection: %1").arg(e.message()));
    }
}

// A snapshot holds Items.xml whole: the journal is folded into it first.
void compactJournal()
{
    if (Items().HasJournal())
        Items().Compact();
}

} // namespace

void TakeDailySnapshotOrWarn()
{
    takeOrWarn([] { TakeDailySnapshot(compactJournal); });
}

void TakeSnapshotBeforeChangeOrWarn()
{
    takeOrWarn([] { TakeSnapshotBeforeChange(compactJournal); });
}
