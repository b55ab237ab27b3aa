#pragma once

class TfrmMain;

// The two commands that run the note editor over the notes store.

// Adding: each note goes to the category the editor names as the user
// stores it, shows in the list at once and is written at once, however the
// editor then closes; true when a note was stored.
bool AddItemsWithDialog(TfrmMain &window);
// Editing the focused note: true when it closed with OK, after which its
// content file and the table are written anew and the note shown again.
bool EditItemWithDialog(TfrmMain &window);
