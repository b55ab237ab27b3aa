/*
 * The notes store's in-memory side: making the table empty, reading and changing a note's fields,
 * adding and deleting notes, and announcing changes. Each change opens a ChangeBatch, edits the
 * record in cdsItems, marks the changed column and calls Touch. Touch puts the note in m_unsaved
 * for the next save, in m_today for the day's counts, and in m_touched for notesChanged, which
 * goes out when the outermost batch closes. Content files are written at once, while the table
 * waits for Save. Files of deleted notes are queued in m_filesToRemove.
 */
#include "items.h"

#include "app_error.h"
#include "clock.h"
#include "file_io.h"
#include "paths.h"
#include "random.h"
#include "translate.h"
#include "unique_id.h"

#include <QFile>

QString CutTitle(const QString &title)
{
    if (title.size() <= TitleWidth)
        return title;
    // Never split a character outside the basic plane in two.
    const bool splitsPair = title.at(TitleWidth - 1).isHighSurrogate();
    return title.left(splitsPair ? TitleWidth - 1 : TitleWidth);
}

TItems::TItems()
{
    CreateTable();
}

void TItems::CreateTable()
{
    // Cleared without announcing, so the table sends a single tableReplaced.
    clearTable();
    emit tableReplaced();
}

void TItems::clearTable()
{
    m_touched.clear();
    cdsItems.clear();
    m_unsaved.clear();
    m_filesToRemove.clear();
    m_sharedIds.reset();
    m_wholeWriteNeeded = false;
    m_today.reset();
    m_grades.clear();
    m_textChanges.replaced();
}

void TItems::Touch(Bookmark b)
{
    const QString &id = cdsItems.record(b).uniqueId;
    // A repeated id only updates its bookmark in m_unsaved. m_touched takes the id each time, so a
    // note touched twice in one batch is listed twice.
    m_unsaved.insert(id, b);
    m_today.touch(b);
    m_touched << id;
}

void TItems::announce()
{
    // m_touched is emptied before the signal goes out, so touches made by a listener start a new
    // list.
    if (m_batches == 0 && !m_touched.isEmpty())
        emit notesChanged(std::exchange(m_touched, {}));
}

TItems::ChangeBatch::ChangeBatch(TItems &items) : m_items(items)
{
    ++m_items.m_batches;
}

TItems::ChangeBatch::~ChangeBatch()
{
    --m_items.m_batches;
    // If an exception left a destructor during unwinding, the program would end. Here it is logged
    // instead.
    try {
        m_items.announce();
    } catch (const std::exception &e) {
        // A listener broke its promise; the change itself is made.
        qCritical("A listener of the notes store failed: %s", e.what());
    }
}

TItems::TodayCounts TItems::TodayCountsNow()
{
    return m_today.counts(cdsItems);
}

void TItems::RecountToday()
{
    m_today.recount(cdsItems);
}

Bookmark TItems::AddItem(const QString &categoryId, const QString &title, const QByteArray &content)
{
    const ChangeBatch batch(*this);
    const TDateTime now = Now();
    NoteRecord r;
    r.title = CutTitle(title);
    r.createdDate = now;
    // Due tomorrow, spread over two hours so that notes added together do not
    // all come back at the same minute.
    r.dueDate = now + 1.0 + RandomFraction() / 12.0;
    r.easiness = 2.5;
    r.iterations = 1;
    r.categoryId = categoryId;
    r.uniqueId = GenerateUniqueId();
    r.lastGrade = 4;
    r.status = StatusActive;
    r.lastInterval = 0;
    // A new note has a value in every column, one bit for each of the NoteColumnCount columns.
    r.present = quint16((1u << NoteColumnCount) - 1);
    const Bookmark b = cdsItems.append(std::move(r));
    Touch(b);
    // A new file: the table that names it is saved later, and syncs it first.
    try {
        // The record is already appended and touched. If the write throws, those steps are undone
        // in reverse and the error goes on. removeLast drops the id that Touch has just added.
        WriteNewFile(ContentFileName(b), content);
    } catch (...) {
        // No note without its text: the failed note is taken out again.
        m_unsaved.remove(cdsItems.record(b).uniqueId);
        m_touched.removeLast();
        cdsItems.remove(b);
        throw;
    }
    // The search index hears of the note only once its file exists.
    m_textChanges.changed(cdsItems.record(b).uniqueId, b);
    return b;
}

QString TItems::GetTitle(Bookmark b) const
{
    return cdsItems.record(b).title;
}

void TItems::SetTitle(Bookmark b, const QString &title)
{
    const ChangeBatch batch(*this);
    NoteRecord &r = cdsItems.record(b);
    r.title = CutTitle(title);
    r.mark(ColTitle);
    Touch(b);
    m_textChanges.changed(r.uniqueId, b);
}

TDateTime TItems::GetDueDate(Bookmark b) const
{
    return cdsItems.record(b).dueDate;
}

QString TItems::GetCategoryId(Bookmark b) const
{
    return cdsItems.record(b).categoryId;
}

void TItems::SetCategoryId(Bookmark b, const QString &categoryId)
{
    const ChangeBatch batch(*this);
    NoteRecord &r = cdsItems.record(b);
    r.categoryId = categoryId;
    r.mark(ColCategoryId);
    Touch(b);
}

QString TItems::GetUniqueId(Bookmark b) const
{
    return cdsItems.record(b).uniqueId;
}

int TItems::GetStatus(Bookmark b) const
{
    return cdsItems.record(b).status;
}

int TItems::GetIterations(Bookmark b) const
{
    return cdsItems.record(b).iterations;
}

bool TItems::IsDue(Bookmark b) const
{
    const NoteRecord &r = cdsItems.record(b);
    return GetDueGroup(r.dueDate, r.status) == GroupDue;
}

bool TItems::IsCompleted(Bookmark b) const
{
    return cdsItems.record(b).status == StatusCompleted;
}

QString TItems::ContentFileName(Bookmark b) const
{
    return GetItemFileName(cdsItems.record(b).uniqueId);
}

void TItems::WriteContent(Bookmark b, const QByteArray &content)
{
    const ChangeBatch batch(*this);
    const QString fileName = ContentFileName(b);
    // Nothing is written for such a note.
    if (fileName.isEmpty())
        throw AppError(Tr("The note \"%1\" has no valid id, so its text cannot be saved.").arg(GetTitle(b)));
    ReplaceFile(fileName, content);
    m_textChanges.changed(cdsItems.record(b).uniqueId, b);
    // The record is unchanged, so the note joins notesChanged but not m_unsaved.
    m_touched << cdsItems.record(b).uniqueId;
}

void TItems::DeleteItem(Bookmark b)
{
    const ChangeBatch batch(*this);
    // The file name and the touch need the record, so both come before its removal. Later,
    // m_unsaved's bookmark no longer finds the record, and the save writes the note as deleted.
    const QString fileName = ContentFileName(b);
    Touch(b);
    m_textChanges.removed(cdsItems.record(b).uniqueId);
    cdsItems.remove(b);
    // The queued file goes once a save has put the deletion on disk.
    if (!fileName.isEmpty())
        m_filesToRemove << fileName;
}

void TItems::DeleteCategoryItems(const QString &categoryId)
{
    const ChangeBatch batch(*this);
    for (auto it = cdsItems.begin(); it != cdsItems.end();) {
        const Bookmark b = *it;
        ++it; // step on before the record goes
        if (cdsItems.record(b).categoryId == categoryId)
            DeleteItem(b);
    }
    // The batch closes after Save returns, so its announcement follows the save, and it also goes
    // out if Save throws.
    Save();
}

TItems &Items()
{
    // Made on the first call and then shared.
    static TItems instance;
    return instance;
}
