#pragma once

class TItems;

// The moments the program takes snapshots of its own accord, as steps of the
// save path. A snapshot holds Items.xml whole, so the notes store folds its
// journal in first. A snapshot that cannot be made never stops the change it
// guards: the user is told, and the change goes on.

// Before the first save of each day.
void TakeDailySnapshotOrWarn(TItems &notes);
// Before an import or an Empty Trash.
void TakeSnapshotBeforeChangeOrWarn(TItems &notes);
