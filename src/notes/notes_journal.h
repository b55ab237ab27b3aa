#pragma once

#include "app_error.h"
#include "notes_by_id.h"
#include "notes_table.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>
#include <vector>

// The journal of the notes table, Items.xml.journal: the changes made since
// the table was last written whole, appended as they are made, so that a
// save costs the change rather than the table.
//
//   file    := "Ravelstock notes journal 1\n" record*
//   record  := "RSJR" | length u32 | CRC-32 of the 8 bytes before | CRC-32 of the payload | payload
//   payload := count u32, then each change: kind u8, then
//              kind 1, a note: present u16, title, category id, unique id,
//                      due date, created date, easiness (f64),
//                      iterations, last grade, status, last interval (i32)
//              kind 2, a deletion: unique id
//   text    := byte count u32, UTF-8
//
// Numbers are little-endian. One record holds the changes of one save, so a
// crash can spoil only the last record; a damaged record with a whole record
// after it was spoiled by something else.

struct JournalChange
{
    QString uniqueId;
    std::optional<NoteRecord> note; // the note as it now is; none once it is deleted
};

// The bytes a journal file starts with.
QByteArray JournalFileStart();
// One record holding the changes of one save.
QByteArray EncodeJournalRecord(const std::vector<JournalChange> &changes);

struct JournalContents
{
    std::vector<JournalChange> changes; // in the order they were made
    qsizetype records = 0;
    qint64 validLength = 0; // up to the end of the last whole record
    bool tornTail = false; // bytes after validLength: the remains of an interrupted append
};

// A journal damaged before its end: the message says where, and the changes
// of the whole records before the damage come with it.
class JournalDamaged : public AppError
{
public:
    JournalDamaged(const QString &message, JournalContents before) : AppError(message), m_before(std::move(before)) { }
    const JournalContents &before() const { return m_before; }

private:
    JournalContents m_before;
};

// Reads a whole journal file. Throws JournalDamaged describing the damage
// when the bytes are not a journal, or a record is damaged that is not the last.
JournalContents ParseJournal(QByteArrayView bytes);

// Applies the changes in their order: a note takes the place of the note of
// its id, or comes at the end; a deletion removes the note. Applying changes
// a second time leaves the table as it was after the first. `notes` holds
// the ids the changes name (JournalIds) with the notes a table load found
// for them (NotesTable::loadPacket), which spares a pass over the table;
// afterwards it holds each id's note, the empty bookmark for a deleted one.
void ApplyJournal(NotesTable &table, const std::vector<JournalChange> &changes, NotesById &notes);
// The same, finding the notes in one pass over the table.
void ApplyJournal(NotesTable &table, const std::vector<JournalChange> &changes);
// The ids the changes name, for the table's load to find.
NotesById JournalIds(const std::vector<JournalChange> &changes);
