#pragma once

#include "append_file.h"
#include "bookmark.h"
#include "date_time.h"
#include "grade_history.h"
#include "notes_by_id.h"
#include "notes_table.h"
#include "text_changes.h"
#include "today_counts.h"

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QString>

#include <optional>
#include <vector>

struct JournalChange;
struct JournalContents;
class JournalDamaged;
struct LeftoversTidy;
struct StatsChart;
class TNotesList;

inline const QString TrashCategoryId = QStringLiteral("trash01234");

// Note status values.
inline constexpr int StatusActive = 1;
inline constexpr int StatusCompleted = 2;

// A failed or restarted note comes back after ten minutes.
inline constexpr double RestartDelay = 10.0 / 1440.0;

// Due groups of the notes list, in their order.
inline constexpr int GroupDue = 2;
inline constexpr int GroupTomorrow = 3;
inline constexpr int GroupThisWeek = 4;
inline constexpr int GroupNextWeek = 5;
inline constexpr int GroupLater = 6;
inline constexpr int GroupCompleted = 7;

// Kinds of statistics text and chart.
inline constexpr int StatsTotalItems = 1;
inline constexpr int StatsCategoryAge = 2;
inline constexpr int StatsDueNotes = 1;
inline constexpr int StatsDueNotesTotal = 2;
inline constexpr int StatsAddedNotes = 3;
inline constexpr int StatsNotesByAge = 4;

// The notes store: owns the one notes table, reads it at start-up, writes it
// at the save points, and keeps each note's content file beside it.
// One instance, reached through Items(). It announces its changes: whoever
// shows or indexes notes listens instead of being called by each command.
class TItems : public QObject
{
    Q_OBJECT

public:
    TItems();

    // Gathers the changes made while it lives into one notesChanged, sent
    // when the outermost batch ends; a change made outside any batch is
    // announced at once.
    class ChangeBatch
    {
    public:
        explicit ChangeBatch(TItems &items);
        ~ChangeBatch();
        ChangeBatch(const ChangeBatch &) = delete;
        ChangeBatch &operator=(const ChangeBatch &) = delete;

    private:
        TItems &m_items;
    };

    // An empty table; this session's grades, their undo among them, are forgotten.
    void CreateTable();
    // Reads Items.xml when it exists, or its backup when the table is missing
    // or damaged (see LoadTable), writing the table back from the backup;
    // then applies the changes of the journal, Items.xml.journal. Throws
    // AppError naming the file and the problem when neither table can be
    // read or the journal is damaged before its end, leaving the table empty.
    void Load();
    // What to tidy of the leftovers of interrupted writes (TidyLeftovers),
    // as of now: content files no note names go only when the table was
    // read whole from its file.
    // The ids are taken, gathered once as the table was read: ask once per load.
    LeftoversTidy TakeLeftoversToTidy();
    // Puts on disk what changed since the last save: the changed notes are
    // appended to the journal, a few hundred bytes, where it can serve; else,
    // and when nothing changed, Items.xml is written whole (see Compact).
    // Takes the day's snapshot first. The journal is compacted when it has
    // grown past JournalRecordLimit records or JournalByteLimit bytes.
    // Throws AppError when the collection is read-only or the changes cannot
    // be written; they stay in memory for the next save.
    void Save();
    // Writes Items.xml whole, keeping the previous file as Items.xml.Backup,
    // and only then removes the journal, so that Items.xml alone holds the
    // collection; does nothing without a journal or unsaved changes. Throws
    // AppError as Save does.
    void Compact();
    // How many notes changed, were added or deleted since the last save.
    qsizetype UnsavedNoteCount() const { return m_unsaved.size(); }
    // Whether changes wait in the journal for the next compaction.
    bool HasJournal() const { return m_journal.exists(); }

    static constexpr qsizetype JournalRecordLimit = 2000;
    static constexpr qint64 JournalByteLimit = 1 << 20;

    // Appends a new note and writes its content file; gives the new note.
    Bookmark AddItem(const QString &categoryId, const QString &title, const QByteArray &content);

    QString GetTitle(Bookmark b) const;
    void SetTitle(Bookmark b, const QString &title);
    TDateTime GetDueDate(Bookmark b) const;
    QString GetCategoryId(Bookmark b) const;
    void SetCategoryId(Bookmark b, const QString &categoryId);
    QString GetUniqueId(Bookmark b) const;
    int GetStatus(Bookmark b) const;
    int GetIterations(Bookmark b) const;
    bool IsDue(Bookmark b) const;
    bool IsCompleted(Bookmark b) const;

    // The note's content file, or an empty name when its id cannot name one.
    QString ContentFileName(Bookmark b) const;
    // Replaces the note's content file whole.
    void WriteContent(Bookmark b, const QByteArray &content);

    // Deletes the note for good; its content file goes at the next save, once
    // no table on disk names it any more.
    void DeleteItem(Bookmark b);
    // Deletes every note of the category for good, then saves.
    void DeleteCategoryItems(const QString &categoryId);

    // Scheduling. Easiness is carried as a 32-bit float.
    static float NextEasiness(float easiness, int grade);
    static int NextInterval(int iteration, float easiness, int lastInterval);
    static int IntervalSpread(int interval);
    // Grades one note; true when the grade passed. Does not write the table.
    // The schedule before the grade is kept for UndoGrade.
    bool GradeItem(Bookmark b, int grade);
    // Taking back the session's last grades, newest first, up to
    // GradeHistory::Depth of them; grades of notes deleted since are passed over.
    bool CanUndoGrade() const;
    // The title of the note the next UndoGrade gives its schedule back.
    QString UndoGradeTitle() const;
    // Gives the note its schedule from before its newest grade back, value
    // and presence of each column alike, and gives the note; the null
    // bookmark when nothing is left to take back. Does not write the table.
    Bookmark UndoGrade();
    void RestartItem(Bookmark b, float easiness);
    void PostponeItem(Bookmark b);
    // Gives the note the schedule of `from`: due date, easiness, iterations,
    // last grade, status and last interval, as an import brings them.
    void SetSchedule(Bookmark b, const NoteRecord &from);

    // Due now, reviewed today and due tomorrow over the whole collection.
    // Cheap: only the notes changed since the last call are weighed again,
    // unless the day changed, which counts afresh.
    using TodayCounts = ::TodayCounts;
    TodayCounts TodayCountsNow();
    // Counts afresh, one walk over the table: at midnight, or after a sleep.
    void RecountToday();

    // Due groups.
    static int GetDueGroup(TDateTime due, int status);
    static QString DueGroupCaption(int group);

    // Statistics of one category, or of every note for the empty id.
    QString GetStatsText(int kind, const QString &categoryId) const;
    void FillStatsChart(int kind, const QString &categoryId, StatsChart &chart, int days) const;

    // The notes of the list's selected note rows, in list order; group rows
    // are skipped. Deleting trashes them, or deletes for good those already
    // in the Trash, takes their rows out and focuses the row after the last
    // one. Each writes the table once, at its end, but moving, which its
    // caller writes after refreshing the list.
    void DeleteSelectedItems(TNotesList &list);
    void MoveSelectedItems(TNotesList &list, const QString &categoryId);
    void RestartSelectedItems(TNotesList &list);
    void PostponeSelectedItems(TNotesList &list);

    // The notes whose title or content changed, were added or deleted, for
    // the search index to take up; reading or making the table counts as a change to all.
    TextChanges &TextChangesSinceLastLook() { return m_textChanges; }

    NotesTable &Table() { return cdsItems; }
    const NotesTable &Table() const { return cdsItems; }

signals:
    // Notes changed, were added or deleted (their ids): their text, their
    // category or their schedule. Listeners must not throw.
    void notesChanged(const QStringList &ids);
    // The whole table was read or made anew: every note may have changed.
    void tableReplaced();

private:
    // Notes by id in the order they were first named: notes added together
    // come back in their order when the journal is read.
    class ChangedNotes
    {
    public:
        void reserve(qsizetype notes);
        void insert(const QString &id, Bookmark b);
        void remove(const QString &id);
        void merge(const ChangedNotes &other);
        void clear();
        qsizetype size() const { return m_notes.size(); }
        bool isEmpty() const { return m_notes.isEmpty(); }
        const std::vector<QString> &ids() const { return m_order; }
        bool contains(const QString &id) const { return m_notes.contains(id); }
        Bookmark bookmark(const QString &id) const { return m_notes.value(id); }
        // Each note as it now is, or its deletion.
        std::vector<JournalChange> changes(const NotesTable &table) const;

    private:
        QHash<QString, Bookmark> m_notes;
        std::vector<QString> m_order;
    };

    // Remembers the note as changed since the last save, for the day's
    // counts and for the next notesChanged; a deleted note is touched before it goes.
    void Touch(Bookmark b);
    // Sends notesChanged for what was touched, unless a batch is open.
    void announce();
    // CreateTable without its announcement, for a load that announces once it is done.
    void clearTable();
    // Applies the journal read before the table; `named` holds the notes it names.
    void applyJournal(const JournalContents &journal, NotesById &named);
    // Asks how to go on from a journal damaged before its end: with the
    // changes before the damage (given back), a backup (RestoreRequested) or
    // not at all (StartCancelled). Nothing is written before the answer.
    JournalContents chooseAfterDamagedJournal(const QString &journalName, const JournalDamaged &damage);
    // Keeps the damaged journal under a name of its own and writes the table whole.
    void setDamagedJournalAside(const QString &journalName);
    // Takes up the journal of the current data folder when that changed without a load.
    void followJournalName();
    // Nothing counted in the journal yet; compaction at the usual size.
    void startJournalCount();
    // The notes the journal names, those of the journal read at the start taken in now.
    ChangedNotes &journalNotes();
    // Whether the unsaved changes may go to the journal.
    bool journalServes();
    bool namesOneNote(const QString &id);
    void appendToJournal(const ChangedNotes &notes);
    void writeWhole();
    void removeDeletedFiles();

    NotesTable cdsItems;
    TodayCounter m_today;
    GradeHistory m_grades;
    TextChanges m_textChanges;
    ChangedNotes m_unsaved;
    QStringList m_filesToRemove;
    // The journal and the notes it names since the last compaction.
    AppendFile m_journal;
    ChangedNotes m_journalNotes;
    // The notes of the journal read at the start, taken into m_journalNotes
    // at the first need, so that a start with a long journal does not wait for them.
    std::vector<QString> m_readJournalIds;
    NotesById m_readJournalNotes;
    qsizetype m_journalRecords = 0;
    // Where the journal is compacted; put off after a compaction failed.
    qsizetype m_compactAtRecords = JournalRecordLimit;
    qint64 m_compactAtBytes = JournalByteLimit;
    quint64 m_tableWrites = 0;
    // The journal ends with the remains of a crash, or another copy changed it.
    bool m_journalTorn = false;
    // The table in memory is not the table on disk with the journal applied.
    bool m_wholeWriteNeeded = false;
    // Read from Items.xml and a whole journal: every note there is, is known.
    bool m_loadedWhole = false;
    // Every note's PackedUniqueId as the table was read, for the tidy.
    std::vector<quint64> m_loadedIds;
    // Ids that more than one note carries, found at the first save.
    std::optional<QSet<QString>> m_sharedIds;
    // Touched since the last notesChanged, and how many batches are open.
    QStringList m_touched;
    int m_batches = 0;
};

TItems &Items();

// A title as stored: at most its first 128 characters.
QString CutTitle(const QString &title);
