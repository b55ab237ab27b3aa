// How the notes store reaches the disk: Items.xml written whole, and the
// journal beside it that takes each save's changed notes in between.

#include "items.h"

#include "app_error.h"
#include "collection_state.h"
#include "file_io.h"
#include "leftovers.h"
#include "message_boxes.h"
#include "notes_journal.h"
#include "paths.h"
#include "snapshot_points.h"
#include "table_file.h"
#include "table_recovery.h"
#include "translate.h"
#include "unique_id.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

#include <utility>

namespace {

const TableTexts &notesTexts()
{
    static const TableTexts texts = {
        N_("The notes table was missing. Ravelstock opened its backup of %1, with %2 notes."),
        N_("The notes file \"%1\" cannot be read: %2."),
    };
    return texts;
}

} // namespace

void TItems::ChangedNotes::reserve(qsizetype notes)
{
    m_notes.reserve(notes);
    m_order.reserve(size_t(notes));
}

void TItems::ChangedNotes::insert(const QString &id, Bookmark b)
{
    const auto it = m_notes.find(id);
    if (it != m_notes.end()) {
        *it = b;
        return;
    }
    m_notes.insert(id, b);
    m_order.push_back(id);
}

void TItems::ChangedNotes::remove(const QString &id)
{
    if (m_notes.remove(id))
        std::erase(m_order, id);
}

void TItems::ChangedNotes::merge(const ChangedNotes &other)
{
    for (const QString &id : other.m_order)
        insert(id, other.m_notes.value(id));
}

void TItems::ChangedNotes::clear()
{
    m_notes.clear();
    m_order.clear();
}

std::vector<JournalChange> TItems::ChangedNotes::changes(const NotesTable &table) const
{
    std::vector<JournalChange> changes;
    changes.reserve(m_order.size());
    for (const QString &id : m_order) {
        const Bookmark b = m_notes.value(id);
        if (b && table.isValid(b))
            changes.push_back({id, table.record(b)});
        else
            changes.push_back({id, std::nullopt});
    }
    return changes;
}

void TItems::Load()
{
    m_loadedWhole = false;
    m_loadedIds = {};
    clearTable();
    // The journal is read first, so that the table's load finds the notes it names on the way.
    const QString journalName = GetItemsJournalFileName();
    // Taken up before it is read: a change made while it is read shows as a change.
    m_journal.adopt(journalName);
    startJournalCount();
    JournalContents journal;
    bool damagedJournal = false;
    if (m_journal.exists()) {
        QByteArray bytes;
        try {
            bytes = ReadWholeFile(journalName);
        } catch (const AppError &e) {
            throw AppError(Tr(notesTexts().unreadable).arg(QDir::toNativeSeparators(journalName), e.message()));
        }
        try {
            journal = ParseJournal(bytes);
        } catch (const JournalDamaged &e) {
            journal = chooseAfterDamagedJournal(journalName, e);
            damagedJournal = true;
        }
    }
    NotesById named = JournalIds(journal.changes);
    const TableSource source =
        LoadTable(GetItemsFileName(), GetItemsBackupFileName(), notesTexts(), [this, &named](QByteArray bytes) {
            m_loadedIds.clear();
            cdsItems.loadPacket(std::move(bytes), &named, &m_loadedIds);
            return cdsItems.count();
        });
    applyJournal(journal, named);
    for (const JournalChange &change : journal.changes)
        m_loadedIds.push_back(PackedUniqueId(change.uniqueId));
    // A table from its backup or with a change log is written whole, in our own layout.
    m_wholeWriteNeeded = source == TableSource::Backup || cdsItems.loadedFromChangeLog();
    m_loadedWhole = source == TableSource::File && !damagedJournal;
    if (damagedJournal)
        setDamagedJournalAside(journalName);
    else
        WriteBackFromBackup(source, [this] { Save(); });
    emit tableReplaced();
}

LeftoversTidy TItems::TakeLeftoversToTidy()
{
    LeftoversTidy tidy;
    tidy.dataFolder = GetDataFolder();
    tidy.appFolder = GetAppFolder();
    // A second's margin for the coarse clock of the file system.
    tidy.olderThanNs = (QDateTime::currentMSecsSinceEpoch() - 1000) * 1000000;
    // Notes added since have files newer than the tidy looks at; notes
    // deleted since keep their ids, and so their files, until the next start.
    if (m_loadedWhole)
        tidy.noteIds = std::move(m_loadedIds);
    m_loadedIds = {};
    m_loadedWhole = false;
    return tidy;
}

JournalContents TItems::chooseAfterDamagedJournal(const QString &journalName, const JournalDamaged &damage)
{
    const qsizetype before = qsizetype(damage.before().changes.size());
    const QString wayOn = before == 0
        ? Tr("The journal holds the changes of the last saves, and the damage is in the first of them. Ravelstock "
             "can open the collection as its table holds it, keeping the journal under a new name, or restore a "
             "backup.")
        : TrN("The journal holds the changes of the last saves. Ravelstock can open the collection with the %1 "
              "change saved before the damage, keeping the journal under a new name, or restore a backup.",
              "The journal holds the changes of the last saves. Ravelstock can open the collection with the %1 "
              "changes saved before the damage, keeping the journal under a new name, or restore a backup.",
              before)
              .arg(before);
    const QString message = Tr(notesTexts().unreadable).arg(QDir::toNativeSeparators(journalName), damage.message())
        + QStringLiteral("\n\n") + wayOn;
    const int choice =
        AskChoice(Tr("Damaged Journal"), message,
                  {Tr("Open With the Changes Before the Damage"), Tr("Restore From Backup..."), Tr("Quit")});
    if (choice == 1)
        throw RestoreRequested();
    if (choice != 0)
        throw StartCancelled();
    return damage.before();
}

void TItems::setDamagedJournalAside(const QString &journalName)
{
    // Nothing more may be appended after the damage: the next save writes the journal anew.
    m_journalTorn = true;
    if (IsCollectionReadOnly())
        return;
    // The damaged journal stays whole under a name of its own; the table
    // written whole then holds what was read before the damage.
    try {
        KeepCopyAside(journalName, QStringLiteral("damaged"));
        m_wholeWriteNeeded = true;
        Save();
    } catch (const AppError &e) {
        ShowWarning(e.message());
    }
}

void TItems::followJournalName()
{
    const QString fileName = GetItemsJournalFileName();
    if (m_journal.fileName() == fileName)
        return;
    // A folder this store has not read: whatever journal stands there is taken as it is.
    m_journal.adopt(fileName);
    startJournalCount();
}

void TItems::startJournalCount()
{
    m_journalNotes.clear();
    m_readJournalIds.clear();
    m_readJournalNotes = NotesById();
    m_journalRecords = 0;
    m_journalTorn = false;
    m_compactAtRecords = JournalRecordLimit;
    m_compactAtBytes = JournalByteLimit;
}

void TItems::applyJournal(const JournalContents &journal, NotesById &named)
{
    ApplyJournal(cdsItems, journal.changes, named);
    m_readJournalIds.reserve(journal.changes.size());
    for (const JournalChange &change : journal.changes)
        m_readJournalIds.push_back(change.uniqueId);
    m_readJournalNotes = std::move(named);
    m_journalRecords = journal.records;
    if (!journal.tornTail)
        return;
    // What a crash left of its last append goes, so that the next append follows a whole record.
    m_journalTorn = true;
    if (!IsCollectionReadOnly()) {
        try {
            m_journal.truncate(journal.validLength);
            m_journalTorn = false;
        } catch (const AppError &) {
            // The next save writes the journal anew.
        }
    }
}

TItems::ChangedNotes &TItems::journalNotes()
{
    if (!m_readJournalIds.empty()) {
        m_journalNotes.reserve(qsizetype(m_readJournalIds.size()));
        for (const QString &id : m_readJournalIds) {
            const Bookmark *b = m_readJournalNotes.find(QStringView(id));
            m_journalNotes.insert(id, b ? *b : Bookmark());
        }
        m_readJournalIds.clear();
        m_readJournalNotes = NotesById();
    }
    return m_journalNotes;
}

bool TItems::namesOneNote(const QString &id)
{
    if (!IsSafeUniqueId(id))
        return false;
    if (!m_sharedIds)
        m_sharedIds = cdsItems.sharedIds();
    return !m_sharedIds->contains(id);
}

bool TItems::journalServes()
{
    if (m_wholeWriteNeeded || m_unsaved.size() >= JournalRecordLimit)
        return false;
    // A table or journal someone else changed is dealt with by a whole write.
    if (ChangedElsewhere(GetItemsFileName()) || m_journal.changedElsewhere())
        return false;
    for (const QString &id : m_unsaved.ids()) {
        if (!namesOneNote(id))
            return false;
    }
    return true;
}

void TItems::appendToJournal(const ChangedNotes &notes)
{
    if (m_journalTorn || m_journal.damaged()) {
        // Written anew: every note the journal named, as it now is, then these.
        ChangedNotes all = journalNotes();
        all.merge(notes);
        m_journal.replace(JournalFileStart() + EncodeJournalRecord(all.changes(cdsItems)));
        m_journalTorn = false;
        m_journalNotes = std::move(all);
        m_journalRecords = 1;
        return;
    }
    m_journal.append(JournalFileStart(), EncodeJournalRecord(notes.changes(cdsItems)));
    journalNotes().merge(notes);
    ++m_journalRecords;
}

void TItems::Save()
{
    CheckCollectionWritable();
    followJournalName();
    const bool whole = m_unsaved.isEmpty() || !journalServes();
    const quint64 tableWrites = m_tableWrites;
    TakeDailySnapshotOrWarn(*this);
    // The snapshot folded the journal, and with it these changes, into the table.
    if (m_tableWrites != tableWrites)
        return;
    if (whole) {
        writeWhole();
        return;
    }
    // Notes added since the last save reach the disk before the journal that lists them.
    SyncDeferredWrites();
    appendToJournal(m_unsaved);
    m_unsaved.clear();
    removeDeletedFiles();
    if (m_journalRecords < m_compactAtRecords && m_journal.size() < m_compactAtBytes)
        return;
    try {
        writeWhole();
    } catch (const AppError &) {
        // The changes are on disk in the journal; the table is tried again later, and at the close.
        m_compactAtRecords = m_journalRecords + JournalRecordLimit / 4;
        m_compactAtBytes = m_journal.size() + JournalByteLimit / 4;
    }
}

void TItems::Compact()
{
    followJournalName();
    if (!HasJournal() && m_unsaved.isEmpty() && !m_wholeWriteNeeded)
        return;
    writeWhole();
}

void TItems::writeWhole()
{
    CheckCollectionWritable();
    SyncDeferredWrites();
    const QString journalName = m_journal.fileName();
    QString journalAside;
    if (m_journal.changedElsewhere()) {
        // Another copy's journal is kept; ours is written anew under the name.
        if (StampOfFile(journalName).exists)
            journalAside = KeepChangedCopy(journalName);
        m_journalTorn = true;
    }
    // Should this write be cut short between the table and the journal's
    // removal, the journal is applied to the new table at the next start: it
    // must not hold an older state of a note than the table does.
    ChangedNotes older;
    for (const QString &id : m_unsaved.ids()) {
        if (journalNotes().contains(id) && namesOneNote(id))
            older.insert(id, m_unsaved.bookmark(id));
    }
    if (m_journalTorn) {
        if (journalNotes().isEmpty())
            m_journal.remove();
        else
            appendToJournal(older);
    } else if (!older.isEmpty()) {
        appendToJournal(older);
    }

    WriteTableFile(GetItemsFileName(), GetItemsBackupFileName(), [this](FileReplacer &file) {
        // Written as it is made: a large table is never held twice in memory.
        cdsItems.savePacket([&file](const char *data, size_t size) { file.write(data, size); });
    });
    ++m_tableWrites;
    m_unsaved.clear();
    m_wholeWriteNeeded = false;
    // Kept when it cannot be removed: it holds nothing the table lacks, and
    // the next compaction tries again.
    if (m_journal.remove())
        startJournalCount();
    removeDeletedFiles();
    if (!journalAside.isEmpty())
        ShowWarning(Tr("The file \"%1\" was changed by another program while Ravelstock had it open. Ravelstock "
                       "kept that version as \"%2\" and saved its own notes in \"%3\".")
                        .arg(QDir::toNativeSeparators(journalName), QDir::toNativeSeparators(journalAside),
                             QDir::toNativeSeparators(GetItemsFileName())));
}

void TItems::removeDeletedFiles()
{
    // The texts of notes deleted for good go once no table on disk names them.
    for (const QString &fileName : std::exchange(m_filesToRemove, {}))
        QFile::remove(fileName);
}
