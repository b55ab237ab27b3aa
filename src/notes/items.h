#pragma once

#include "bookmark.h"
#include "date_time.h"
#include "notes_table.h"

#include <QByteArray>
#include <QSet>
#include <QStringList>
#include <QString>

struct StatsChart;
class TfrmMain;
class TNotesList;
class QTextDocument;

inline const QString TrashCategoryId = QStringLiteral("trash01234");

// Note status values.
inline constexpr int StatusActive = 1;
inline constexpr int StatusCompleted = 2;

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
// One instance, reached through Items().
class TItems
{
public:
    TItems();

    void CreateTable();
    // Reads Items.xml when it exists, or its backup when the table is missing
    // or damaged (see LoadTable), writing the table back from the backup.
    // Throws AppError naming the file and the problem when neither can be
    // read, leaving the table empty.
    void Load();
    // Writes Items.xml whole, keeping the previous file as Items.xml.Backup;
    // takes the day's snapshot first. Throws AppError when the collection is
    // read-only or the table cannot be written; the changes stay in memory
    // for the next save.
    void Save();
    // How many notes changed, were added or deleted since the last save.
    qsizetype UnsavedNoteCount() const { return m_unsaved.size(); }

    // Appends a new note and writes its content file; gives the new note.
    Bookmark AddItem(const QString &categoryId, const QString &title, const QByteArray &content);
    // A note made from plain texts, as the import brings them (defined there).
    bool AddItemFromText(const QString &categoryId, const QString &question, const QString &note);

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
    bool GradeItem(Bookmark b, int grade);
    void RestartItem(Bookmark b, float easiness);
    void PostponeItem(Bookmark b);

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

    // Loads a note into the two panes: the question, and either the note or,
    // when there is a question, nothing, the note held back in the answer
    // buffer. Links are live. False, changing nothing, without a content file.
    bool ShowItem(Bookmark b, QTextDocument &question, QTextDocument &note, QByteArray &answerBuffer); // src/ui

    // The note editor (src/ui). Adding: each note goes to the category the
    // editor names as the user stores it, shows in the list at once and is
    // written at once, however the editor then closes; true when a note was
    // stored.
    bool AddItemsWithDialog(TfrmMain &window);
    // Editing the focused note: true when it closed with OK, after which its
    // content file and the table are written anew and the note shown again.
    bool EditItemWithDialog(TfrmMain &window);

    NotesTable &Table() { return cdsItems; }
    const NotesTable &Table() const { return cdsItems; }

private:
    // Remembers the note as changed since the last save.
    void Touch(Bookmark b);

    NotesTable cdsItems;
    QSet<QString> m_unsaved;
    QStringList m_filesToRemove;
};

TItems &Items();

// A title as stored: at most its first 128 characters.
QString CutTitle(const QString &title);
