#pragma once

// The moments the program takes snapshots of its own accord. A snapshot that
// cannot be made never stops the change it guards: the user is told, and
// the change goes on.

// Before the first save of each day.
void TakeDailySnapshotOrWarn();
// Before an import or an Empty Trash.
void TakeSnapshotBeforeChangeOrWarn();
