#pragma once

#include "notes_table.h"

#include <QStringList>

#include <cstdint>

// A notes table like a long-time user's: mixed-script titles, some with
// characters the file must escape, notes spread over twenty categories
// (plus uncategorised and trashed ones), years of review history.
// The same seed always gives the same table.
NotesTable GenerateNotesTable(int count, std::uint32_t seed = 20240611);

// Writes Categories.xml with a user category for each id the table's notes
// name (the Trash aside); gives the ids in the tree's sorted order.
QStringList WriteCategoriesOfTable(const NotesTable &table);
