#pragma once

#include "file_io.h"
#include "notes_journal.h"
#include "notes_table.h"
#include "paths.h"

#include <QFile>

// The notes table as the next start reads it, in the table file's layout:
// Items.xml with the changes of its journal applied.
inline QByteArray NotesOnDisk()
{
    NotesTable table;
    if (QFile::exists(GetItemsFileName()))
        table.loadPacket(ReadWholeFile(GetItemsFileName()));
    if (QFile::exists(GetItemsJournalFileName()))
        ApplyJournal(table, ParseJournal(ReadWholeFile(GetItemsJournalFileName())).changes);
    return table.savePacket();
}
