#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>

// What a crash, a kill or a full disk leaves of the program's own writes in
// the collection: the temporary twin of a file being replaced
// ("<name>.new-XXXXXX", as large as the file), the hidden previous backup
// on its way out (".<backup>.old"), and the content files of notes that no
// table or journal names any more. Nothing else removes them, so they are
// tidied at each start.

struct LeftoversTidied
{
    qsizetype removed = 0;
    // Leftovers that might be the only copy of something, under their new names.
    QStringList keptAside;
};

// Tidies the data folder and the collection folder. A temporary table is
// kept aside (as "<table>.interrupted-<time>") when the table is missing, or
// when it is newer and larger than the table; a note's temporary text when
// the note's file is missing. Every other temporary file is removed. With
// `namesNote`, content files ("<id>.rtf") whose id it does not know are
// removed too; without it (a table read from its backup, a journal read only
// up to its damage) they all stay. Never throws: what cannot be removed stays.
LeftoversTidied TidyLeftovers(const std::function<bool(QStringView id)> &namesNote);
