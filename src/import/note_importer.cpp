#include "note_importer.h"

#include "app_error.h"
#include "file_io.h"
#include "html_text.h"
#include "items.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "translate.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <optional>

namespace {

// Control characters and pictures count as blank too: they would give a note that shows no text.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(), [](QChar c) {
        return c.isSpace() || c.category() == QChar::Other_Control || c == QChar::ObjectReplacementCharacter;
    });
}

// Text as PlainTextOfBlocks gives it of the text's document: one line per
// paragraph or line break, non-breaking spaces as spaces, no pictures.
QString normalized(QString text)
{
    const bool plain = std::none_of(text.cbegin(), text.cend(), [](QChar c) {
        return c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar::Nbsp
            || c == QChar::ObjectReplacementCharacter;
    });
    // Most texts hold none of these, and are kept without a copy.
    if (plain)
        return text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text) {
        if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text.remove(QChar::ObjectReplacementCharacter);
}

struct NoteTexts
{
    QString question;
    QString note;
    bool operator==(const NoteTexts &) const = default;
};

// A document's question and note as plain text, the note from paragraph noteStart on.
NoteTexts textsOf(const QTextDocument &document, int noteStart)
{
    return {PlainTextOfBlocks(document, 0, noteStart), PlainTextOfBlocks(document, noteStart, document.blockCount())};
}

// A stored note's question and note as plain text, from one reading of its file.
// A note that cannot be read is no duplicate of anything.
std::optional<NoteTexts> storedTexts(Bookmark b)
{
    const std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
    try {
        ReadRtf(*document, ReadWholeFile(Items().ContentFileName(b)));
    } catch (const AppError &) {
        return std::nullopt;
    }
    return textsOf(*document, NoteStartBlock(*document));
}

constexpr QChar NoteMark = QChar(0xE000);

QTextBlockFormat withPageBreak(QTextBlockFormat format)
{
    format.setPageBreakPolicy(format.pageBreakPolicy() | QTextFormat::PageBreak_AlwaysBefore);
    return format;
}

// A question and a note of which at least one is HTML, made one document in
// one go: the note's first paragraph carries the page break. False when the
// HTML hides where the note starts (a comment left open, say); the caller
// then joins two documents. Each HTML reading costs about what a join of
// two documents does, so this halves an HTML import's work.
bool joinedDocument(QTextDocument &target, const ImportedNote &imported, QTextBlock &noteStart)
{
    QTextDocument *const document = &target;
    if (!imported.questionHtml) {
        SetRichTextHtml(target, imported.note);
        const QTextBlockFormat first = document->begin().blockFormat();
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.insertBlock(withPageBreak(first), document->begin().charFormat());
        cursor.setPosition(0);
        cursor.setBlockFormat(QTextBlockFormat());
        InsertPlainText(cursor, imported.question);
        cursor.endEditBlock();
        noteStart = cursor.block().next();
        return true;
    }
    if (!imported.noteHtml) {
        SetRichTextHtml(target, imported.question);
        QTextCursor cursor(document);
        cursor.beginEditBlock();
        cursor.movePosition(QTextCursor::End);
        cursor.insertBlock(withPageBreak(QTextBlockFormat()));
        const int start = cursor.position();
        InsertPlainText(cursor, imported.note);
        cursor.endEditBlock();
        noteStart = document->findBlock(start);
        return true;
    }
    QString question = imported.question;
    QString note = imported.note;
    question.remove(NoteMark);
    note.remove(NoteMark);
    SetRichTextHtml(target,
                    QLatin1String("<div>") + question + QLatin1String("</div><div>") + NoteMark + note
                        + QLatin1String("</div>"));
    QTextBlock marked;
    qsizetype at = -1;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        at = block.text().indexOf(NoteMark);
        if (at >= 0) {
            marked = block;
            break;
        }
    }
    if (!marked.isValid() || marked == document->begin())
        return false;
    QTextCursor cursor(document);
    cursor.beginEditBlock();
    if (marked.length() == 2 && marked.next().isValid()) {
        // The note starts with a paragraph of its own; the mark stood alone before it.
        const QTextBlockFormat format = marked.next().blockFormat();
        cursor.setPosition(marked.position());
        cursor.setPosition(marked.next().position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(withPageBreak(format));
    } else {
        // A selection, not deleteChar(), which would lay the line out to find the character's end.
        cursor.setPosition(marked.position() + int(at));
        cursor.setPosition(marked.position() + int(at) + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.setBlockFormat(withPageBreak(marked.blockFormat()));
    }
    cursor.endEditBlock();
    noteStart = cursor.block();
    return true;
}

} // namespace

// The category's notes by title, read only where an imported note has the
// same title: a category of 100,000 notes costs a walk over the table, not
// 100,000 files read.
class NoteImporter::PresentNotes
{
public:
    explicit PresentNotes(const QString &categoryId)
    {
        for (const Bookmark b : Items().Table()) {
            const NoteRecord &r = Items().Table().record(b);
            if (r.categoryId == categoryId)
                m_unread[r.title].append(b);
        }
    }

    bool contains(const QString &title, const NoteTexts &texts)
    {
        const auto unread = m_unread.constFind(title);
        if (unread != m_unread.cend()) {
            QList<NoteTexts> &known = m_known[title];
            for (const Bookmark b : *unread) {
                if (std::optional<NoteTexts> texts = storedTexts(b))
                    known << std::move(*texts);
            }
            m_unread.erase(unread);
        }
        return m_known.value(title).contains(texts);
    }

    void insert(const QString &title, NoteTexts texts) { m_known[title].append(std::move(texts)); }

private:
    QHash<QString, QList<Bookmark>> m_unread;
    QHash<QString, QList<NoteTexts>> m_known;
};

NoteImporter::NoteImporter(const QString &categoryId, bool skipPresent) : m_changes(Items()), m_categoryId(categoryId)
{
    if (skipPresent)
        m_present = std::make_unique<PresentNotes>(categoryId);
}

NoteImporter::~NoteImporter() = default;

bool NoteImporter::add(const ImportedNote &imported)
{
    NoteTexts texts;
    QString title;
    QByteArray content;
    QTextDocument *joined = nullptr;
    QTextBlock noteStart;
    if (imported.noteHtml || imported.questionHtml) {
        if (!m_document)
            m_document = NewHtmlDocument();
        if (joinedDocument(*m_document, imported, noteStart))
            joined = m_document.get();
    }
    auto plainOf = [](const QString &text, bool html) {
        if (!html)
            return normalized(text);
        const std::unique_ptr<QTextDocument> document = HtmlToRichText(text);
        return PlainTextOfBlocks(*document, 0, document->blockCount());
    };
    if (joined) {
        texts = textsOf(*joined, noteStart.blockNumber());
    } else {
        texts.note = plainOf(imported.note, imported.noteHtml);
        texts.question = plainOf(imported.question, imported.questionHtml);
    }
    if (isBlank(texts.note)) {
        ++m_report.noText;
        return false;
    }
    if (isBlank(texts.question)) {
        texts.question.clear();
        if (imported.noteHtml) {
            const std::unique_ptr<QTextDocument> note = HtmlToRichText(imported.note);
            title = RichTextTitle(*note);
            content = WriteRtf(*note);
        } else {
            content = PlainTextToRtf(imported.note);
            title = PlainTextTitle(imported.note);
        }
    } else if (joined) {
        title = RichTextFirstRun(*joined);
        if (title.isEmpty()) {
            title = RichTextTitle(imported.questionHtml ? *HtmlToRichText(imported.question)
                                                        : *PlainTextToRichText(imported.question));
        }
        content = WriteRtf(*joined);
    } else if (!imported.noteHtml && !imported.questionHtml) {
        content = JoinPlainQuestionAndNote(imported.question, imported.note, title);
    } else {
        const std::unique_ptr<QTextDocument> question =
            imported.questionHtml ? HtmlToRichText(imported.question) : PlainTextToRichText(imported.question);
        const std::unique_ptr<QTextDocument> note =
            imported.noteHtml ? HtmlToRichText(imported.note) : PlainTextToRichText(imported.note);
        title = RichTextTitle(*question);
        content = JoinQuestionAndNote(*question, *note);
    }
    title = CutTitle(title);

    if (m_present && m_present->contains(title, texts)) {
        ++m_report.alreadyPresent;
        return false;
    }
    const Bookmark b = Items().AddItem(m_categoryId, title, content);
    if (m_present)
        m_present->insert(title, std::move(texts));
    if (imported.schedule) {
        const ImportedSchedule &s = *imported.schedule;
        NoteRecord schedule;
        schedule.dueDate = s.dueDate;
        schedule.easiness = s.easiness;
        schedule.iterations = s.iterations;
        schedule.lastGrade = s.lastGrade;
        schedule.status = s.status;
        schedule.lastInterval = s.lastInterval;
        Items().SetSchedule(b, schedule);
    }
    ++m_report.added;
    return true;
}

QString ImportReportText(const ImportReport &report, const QString &categoryName)
{
    QStringList lines;
    if (report.cancelled)
        lines << TrN("The import was cancelled after %1 note; it stays in %2.",
                     "The import was cancelled after %1 notes; they stay in %2.", report.added)
                     .arg(report.added)
                     .arg(categoryName);
    else
        lines << TrN("Imported %1 note into %2.", "Imported %1 notes into %2.", report.added)
                     .arg(report.added)
                     .arg(categoryName);
    if (report.alreadyPresent > 0)
        lines << TrN("Skipped %1 note already present.", "Skipped %1 notes already present.", report.alreadyPresent)
                     .arg(report.alreadyPresent);
    if (report.noText > 0)
        lines << TrN("Skipped %1 note without note text.", "Skipped %1 notes without note text.", report.noText)
                     .arg(report.noText);
    if (report.badLearningData > 0)
        lines << TrN("%1 note had learning data that could not be read; it starts as a new note.",
                     "%1 notes had learning data that could not be read; they start as new notes.",
                     report.badLearningData)
                     .arg(report.badLearningData);
    if (report.leftOutLines > 0)
        lines << TrN("Left out %1 line of multiple-choice answers or other data.",
                     "Left out %1 lines of multiple-choice answers or other data.", report.leftOutLines)
                     .arg(report.leftOutLines);
    if (report.replacedBytes > 0)
        lines << TrN("%1 byte of the file is not text in this encoding; it shows as �.",
                     "%1 bytes of the file are not text in this encoding; they show as �.", report.replacedBytes)
                     .arg(report.replacedBytes);
    return lines.join(u'\n');
}
