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

// Text as a document's plain text gives it: one line per paragraph or line
// break, non-breaking spaces as spaces.
QString normalized(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    for (QChar &c : text) {
        if (c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'\n';
        else if (c == QChar::Nbsp)
            c = u' ';
    }
    return text;
}

QString plainText(QTextBlock from, const QTextBlock &to)
{
    QString text;
    for (QTextBlock block = from; block.isValid() && block != to; block = block.next()) {
        if (block != from)
            text += u'\n';
        text += block.text();
    }
    return normalized(text);
}

bool hasPageBreakBefore(const QTextBlock &block)
{
    return block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
}

struct NoteTexts
{
    QString question;
    QString note;
    bool operator==(const NoteTexts &) const = default;
};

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
    QTextBlock noteStart = document->begin();
    for (QTextBlock block = document->begin().next(); block.isValid(); block = block.next()) {
        if (hasPageBreakBefore(block)) {
            noteStart = block;
            break;
        }
    }
    if (noteStart == document->begin())
        return NoteTexts{QString(), plainText(document->begin(), QTextBlock())};
    return NoteTexts{plainText(document->begin(), noteStart), plainText(noteStart, QTextBlock())};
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

NoteImporter::NoteImporter(const QString &categoryId, bool skipPresent)
    : m_categoryId(categoryId)
{
    if (skipPresent)
        m_present = std::make_unique<PresentNotes>(categoryId);
}

NoteImporter::~NoteImporter() = default;

bool NoteImporter::add(const ImportedNote &imported)
{
    std::unique_ptr<QTextDocument> note;
    std::unique_ptr<QTextDocument> question;
    NoteTexts texts;
    if (imported.noteHtml) {
        note = HtmlToRichText(imported.note);
        texts.note = plainText(note->begin(), QTextBlock());
    } else {
        texts.note = normalized(imported.note);
    }
    if (isBlank(texts.note)) {
        ++m_report.noText;
        return false;
    }
    if (imported.questionHtml) {
        question = HtmlToRichText(imported.question);
        texts.question = plainText(question->begin(), QTextBlock());
    } else {
        texts.question = normalized(imported.question);
    }
    const bool withQuestion = !isBlank(texts.question);
    if (!withQuestion)
        texts.question.clear();

    QString title;
    QByteArray content;
    if (!withQuestion) {
        if (!note)
            note = PlainTextToRichText(imported.note);
        title = RichTextTitle(*note);
        content = WriteRtf(*note);
    } else if (!note && !question) {
        content = JoinPlainQuestionAndNote(imported.question, imported.note, title);
    } else {
        if (!note)
            note = PlainTextToRichText(imported.note);
        if (!question)
            question = PlainTextToRichText(imported.question);
        title = RichTextTitle(*question);
        content = JoinQuestionAndNote(*question, *note);
    }
    title = CutTitle(title);

    if (m_present) {
        if (m_present->contains(title, texts)) {
            ++m_report.alreadyPresent;
            return false;
        }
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
        lines << TrN("%1 byte of the file was not text in its encoding and shows as �.",
                     "%1 bytes of the file were not text in its encoding and show as �.", report.replacedBytes)
                     .arg(report.replacedBytes);
    return lines.join(u'\n');
}
