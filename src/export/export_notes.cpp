/*
 * Exports the notes of one category, or of All, into one file in one of three layouts.
 * NotesToExport picks notes from the items table by category id. ExportNotes reads each note's
 * content file into one reused hidden document (NoteParts), splits it at the note's start block
 * into question and note, and writes both as plain text or HTML in one row per note. Rows gather
 * in a byte buffer that goes to a FileReplacer about every megabyte. For HTML, pictures go through
 * one ExportPictures, which is kept only after every row is written and just before the file is
 * committed.
 */
#include "export_notes.h"

#include "app_error.h"
#include "categories.h"
#include "category_tree.h"
#include "file_io.h"
#include "html_fragment.h"
#include "imported_note.h"
#include "items.h"
#include "learning_data.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "text_rows.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTextDocument>
#include <QUrl>

#include <memory>
#include <optional>

namespace {

// Rows wait in memory up to this size before they go to the file.
constexpr qsizetype FlushBytes = 1 << 20;

// The question and the note of each note in turn, read from one document
// that every note reuses.
class NoteParts
{
public:
    // One hidden editor document serves every note, and each read loads the next note into it.
    NoteParts() : m_document(CreateHiddenEditor()) { }

    // False when the content file is missing or is no RTF: the title stands in for the note.
    bool read(Bookmark b)
    {
        // An empty content file name, or RTF that fails to read, returns false. The caller then
        // uses the title and never asks for the parts.
        const QString fileName = Items().ContentFileName(b);
        if (fileName.isEmpty())
            return false;
        try {
            ReadRtf(*m_document, ReadWholeFile(fileName));
        } catch (const AppError &) {
            return false;
        }
        // Blocks before m_noteStart are the question and the rest are the note. Example: with
        // noteStart 2 in 5 blocks, the question is blocks 0 and 1 and the note is blocks 2 to 4.
        // With 0 the question is empty.
        m_noteStart = NoteStartBlock(*m_document);
        return true;
    }

    QString plainQuestion() const { return PlainTextOfBlocks(*m_document, 0, m_noteStart); }
    QString plainNote() const { return PlainTextOfBlocks(*m_document, m_noteStart, m_document->blockCount()); }
    QString htmlQuestion(ExportPictures &pictures) const { return HtmlOfBlocks(*m_document, 0, m_noteStart, pictures); }
    QString htmlNote(ExportPictures &pictures) const
    {
        return HtmlOfBlocks(*m_document, m_noteStart, m_document->blockCount(), pictures);
    }

private:
    std::unique_ptr<QTextDocument> m_document;
    int m_noteStart = 0;
};

// A title standing in for a note, as HTML: its line breaks and spaces kept.
QString titleHtml(const QString &title, ExportPictures &pictures)
{
    // The title goes through rich text, so its HTML is written the same way as a note's. As a
    // single paragraph it gets no div around it.
    const std::unique_ptr<QTextDocument> document = PlainTextToRichText(title);
    return HtmlOfBlocks(*document, 0, document->blockCount(), pictures);
}

ImportedSchedule scheduleOf(const NoteRecord &r)
{
    ImportedSchedule schedule;
    schedule.dueDate = r.dueDate;
    // Easiness is rounded to float precision before it is widened back to double.
    schedule.easiness = double(float(r.easiness));
    schedule.iterations = r.iterations;
    schedule.lastGrade = r.lastGrade;
    schedule.status = r.status;
    schedule.lastInterval = r.lastInterval;
    return schedule;
}

// Flashcard programs split tags at white space.
QString tagOf(const QString &categoryName)
{
    // Every character for which QChar::isSpace holds, tabs included, becomes an underscore.
    // Example: "Latin verbs" becomes "Latin_verbs".
    QString tag = categoryName;
    for (QChar &c : tag) {
        if (c.isSpace())
            c = u'_';
    }
    return tag;
}

QSet<QString> exportedCategoryIds(const TCategoryTree &categories, const QString &categoryId)
{
    // A named category gives only itself. All gives the empty id, for notes of no category, plus
    // the id of each row directly under the All node.
    if (!categoryId.isEmpty())
        return {categoryId};
    QSet<QString> ids {QString()};
    const QModelIndex all = AllNode(categories);
    for (int r = 0; r < categories.rowCount(all); ++r)
        ids.insert(categories.node(categories.index(r, 0, all))->UniqueId);
    return ids;
}

} // namespace

std::vector<Bookmark> NotesToExport(const TCategoryTree &categories, const QString &categoryId)
{
    const QSet<QString> ids = exportedCategoryIds(categories, categoryId);
    const NotesTable &table = Items().Table();
    std::vector<Bookmark> notes;
    // Notes keep the table's iteration order, and each is taken when its category id is in the
    // set.
    for (const Bookmark b : table) {
        if (ids.contains(table.record(b).categoryId))
            notes.push_back(b);
    }
    return notes;
}

ExportReport ExportNotes(const TCategoryTree &categories, const QString &categoryId, const ExportOptions &options,
                         const QString &fileName, const ExportProgress &progress)
{
    const std::vector<Bookmark> notes = NotesToExport(categories, categoryId);
    const ExportLayout layout = options.layout;
    // Flashcards are always HTML, TabSeparated only on request, and QuestionAnswer never.
    const bool html = layout == ExportLayout::Flashcards || (layout == ExportLayout::TabSeparated && options.html);

    // Names by id; notes of no category have none (All's name is no category's).
    QHash<QString, QString> names;
    // The empty id maps to an empty name, so notes of no category get an empty Category field and
    // an empty tag.
    for (const QString &id : exportedCategoryIds(categories, categoryId))
        names.insert(id, id.isEmpty() ? QString() : CategoryName(categories, id));

    FileReplacer file(fileName, {}, Durability::Synced, FileAccess::Shared);
    std::optional<ExportPictures> pictures;
    if (html) {
        const QString folder = ExportMediaFolder(fileName);
        // For tab-separated HTML, pictures are referenced relative to the export file through the
        // media folder's percent-encoded name. Example: "My notes.tsv" gives the folder "My
        // notes_media" and the reference "My%20notes_media/".
        const QString reference = layout == ExportLayout::Flashcards
            ? QString()
            : QString::fromLatin1(QUrl::toPercentEncoding(QFileInfo(folder).fileName())) + u'/';
        pictures.emplace(folder, reference);
    }

    QByteArray out;
    // A quarter more than FlushBytes is reserved, because the row that crosses the limit is added
    // before the size check.
    out.reserve(FlushBytes + FlushBytes / 4);
    switch (layout) {
    case ExportLayout::TabSeparated:
        AppendTabSeparatedRow(out, {QStringLiteral("Question"), QStringLiteral("Note"), QStringLiteral("Category")});
        break;
    case ExportLayout::Flashcards:
        out += "#separator:tab\n#html:true\n#columns:Front\tBack\tTags\n#tags column:3\n";
        break;
    case ExportLayout::QuestionAnswer:
        out += "\xEF\xBB\xBF";
        break;
    }

    ExportReport report;
    NoteParts parts;
    const NotesTable &table = Items().Table();
    // With no notes the loop never runs, so nothing divides by a zero count.
    const double count = double(notes.size());
    for (size_t i = 0; i < notes.size(); ++i) {
        // Progress is asked before each note with the share done so far. A false answer returns
        // with no keep and no commit. The ExportPictures destructor then removes the pictures
        // written, and written counts only the notes before the cancel.
        if (progress && !progress(double(i) / count)) {
            report.cancelled = true;
            return report;
        }
        const Bookmark b = notes[i];
        const NoteRecord &record = table.record(b);
        const bool hasContent = parts.read(b);
        if (!hasContent)
            ++report.withoutContent;
        QString question;
        QString note;
        if (!hasContent) {
            // A note without content goes out with an empty question and its title as the note.
            note = html ? titleHtml(record.title, *pictures) : record.title;
        } else if (html) {
            question = parts.htmlQuestion(*pictures);
            note = parts.htmlNote(*pictures);
        } else {
            question = parts.plainQuestion();
            note = parts.plainNote();
        }
        const QString category = names.value(record.categoryId);
        switch (layout) {
        case ExportLayout::TabSeparated:
            AppendTabSeparatedRow(out, {question, note, category});
            break;
        case ExportLayout::Flashcards:
            AppendTabSeparatedRow(out, {question, note, tagOf(category)});
            break;
        case ExportLayout::QuestionAnswer:
            AppendQuestionAnswerNote(out, question, note, WriteLearningData(scheduleOf(record)));
            break;
        }
        ++report.written;
        // The buffer goes to the file once it reaches 1 MiB, and is emptied for the next rows.
        if (out.size() >= FlushBytes) {
            file.write(out.constData(), size_t(out.size()));
            out.resize(0);
        }
    }
    // The rest of the buffer is written here: the last rows, or only the header when there are no
    // notes.
    file.write(out.constData(), size_t(out.size()));
    // The pictures are on the disk before the file that names them.
    if (pictures)
        pictures->keep();
    file.commit();
    return report;
}
