/*
 * Splits decoded Q:/A: text into lines, classifies each by its tag with tagOf, and collects
 * untagged lines into two Part buffers, one for the question and one for the answer. A note is
 * complete when a question line follows an answer, or when the text ends. readNotes passes each
 * note to a sink together with the offset where that note ends. ReadQuestionAnswerText's sink
 * forwards every note. ImportQuestionAnswerText's sink adds each note through one NoteImporter,
 * asks for progress every 50 notes, and stops reading when progress answers false. readNotes
 * writes its counts into the importer's report.
 */
#include "question_answer_text.h"

#include "file_io.h"
#include "html_text.h"
#include "import_text.h"
#include "learning_data.h"

#include <QStringList>

namespace {

constexpr char16_t RemovedChar = 0x0002;

enum class Tag { None, Question, Answer, Choice, LearningData, Other };

// The line's tag and where its text starts: "Q:", "q: ", "A:", "A1:" to "A9:", "I:", "O:".
Tag tagOf(QStringView line, qsizetype &textStart)
{
    // A lone "Q" or an empty line cannot hold a letter and a colon, so it is untagged text.
    if (line.size() < 2)
        return Tag::None;
    const char16_t letter = QChar::toUpper(line[0].unicode());
    qsizetype colon = 1;
    Tag tag = Tag::None;
    switch (letter) {
    case u'Q':
        tag = Tag::Question;
        break;
    case u'A':
        tag = Tag::Answer;
        // A digit after A makes a choice tag, with its colon one place later: "a3: x" gives Choice
        // with textStart 4.
        if (line[1] >= u'1' && line[1] <= u'9') {
            tag = Tag::Choice;
            colon = 2;
        }
        break;
    case u'I':
        tag = Tag::LearningData;
        break;
    case u'O':
        tag = Tag::Other;
        break;
    default:
        return Tag::None;
    }
    // Without the colon the line is plain text: "Also" has 'l' where the colon should be, so it is
    // Tag::None.
    if (colon >= line.size() || line[colon] != u':')
        return Tag::None;
    textStart = colon + 1;
    // Only one space is skipped, so "Q:  x" keeps one leading space.
    if (textStart < line.size() && line[textStart] == u' ')
        ++textStart;
    return tag;
}

bool isBlank(QStringView line)
{
    for (const QChar c : line) {
        if (!c.isSpace())
            return false;
    }
    return true;
}

// The lines of a question or an answer.
class Part
{
public:
    // Blanks held back by addBlank are written only when text follows them; endRun discards them,
    // so blanks just before a tag line vanish.
    void add(QStringView line)
    {
        // Blank lines count only between lines of text, not around a note.
        for (; m_blanks > 0; --m_blanks)
            m_lines << QString();
        m_lines << line.toString();
    }
    void addBlank()
    {
        // Blanks before the part's first line are never counted.
        if (!m_lines.isEmpty())
            ++m_blanks;
    }
    void endRun() { m_blanks = 0; }
    void clear()
    {
        m_lines.clear();
        m_blanks = 0;
    }
    // The text, and whether it is HTML.
    QString text(bool &html) const
    {
        QString joined = m_lines.join(u'\n');
        // The test runs on the joined text, so one tag on any line makes the whole part HTML.
        html = LooksLikeHtml(joined);
        if (html)
            return joined.replace(u'\n', QLatin1String("<br>"));
        return DecodeCharacterReferences(joined);
    }

private:
    QStringList m_lines;
    int m_blanks = 0;
};

using NoteSink = std::function<bool(const ImportedNote &note, qsizetype position)>;

void readNotes(QStringView text, const NoteSink &addNote, ImportReport &report)
{
    Part question;
    Part answer;
    bool inAnswer = false;
    std::optional<ImportedSchedule> schedule;
    // finish clears both parts, the schedule and inAnswer before it calls the sink, so the next
    // note starts empty whatever the sink answers.
    auto finish = [&](qsizetype position) {
        ImportedNote note;
        note.question = question.text(note.questionHtml);
        note.note = answer.text(note.noteHtml);
        note.schedule = schedule;
        question.clear();
        answer.clear();
        schedule.reset();
        inAnswer = false;
        return addNote(note, position);
    };

    // cleaned is declared outside the loop because line may view it for the rest of the iteration.
    QString cleaned;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        QStringView line = text.sliced(start, end - start);
        const qsizetype lineStart = start;
        // CR LF is skipped as a pair, and a lone CR or LF as one character: in "a\r\nb" the next
        // line starts at offset 4.
        start = end + ((end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);

        if (line.contains(QChar(RemovedChar))) {
            cleaned = line.toString();
            cleaned.remove(QChar(RemovedChar));
            line = cleaned;
        }
        qsizetype textStart = 0;
        switch (tagOf(line, textStart)) {
        case Tag::Question:
            // A question after an answer completes the previous note, at this line's offset.
            // Question lines that come before any answer add to the same question.
            if (inAnswer && !finish(lineStart))
                return;
            answer.endRun();
            question.endRun();
            question.add(line.sliced(textStart));
            break;
        case Tag::Answer:
            inAnswer = true;
            question.endRun();
            answer.endRun();
            answer.add(line.sliced(textStart));
            break;
        case Tag::LearningData: {
            bool ok = false;
            // A later I: line in the same note replaces an earlier one.
            schedule = ReadLearningData(line.sliced(textStart), ok);
            if (!ok)
                ++report.badLearningData;
            (inAnswer ? answer : question).endRun();
            break;
        }
        case Tag::Choice:
        case Tag::Other:
            ++report.leftOutLines;
            (inAnswer ? answer : question).endRun();
            break;
        case Tag::None: {
            // Untagged lines continue the current part, which is the question until an A: line
            // appears.
            Part &part = inAnswer ? answer : question;
            qsizetype spaces = 0;
            // At most three leading spaces are stripped, so "    x" keeps one space.
            while (spaces < 3 && spaces < line.size() && line[spaces] == u' ')
                ++spaces;
            if (isBlank(line))
                part.addBlank();
            else
                part.add(line.sliced(spaces));
            break;
        }
        }
    }
    // The last note is always passed to the sink, even when both parts are empty; the sink's
    // answer is ignored here.
    finish(n);
}

} // namespace

void ReadQuestionAnswerText(QStringView text, const std::function<void(const ImportedNote &)> &addNote,
                            ImportReport &report)
{
    // This sink always answers true, so every note is read; positions are unused.
    readNotes(
        text,
        [&](const ImportedNote &note, qsizetype) {
        addNote(note);
        return true;
        },
        report);
}

ImportReport ImportQuestionAnswerText(const QString &fileName, const QString &categoryId, bool skipPresent,
                                      const ImportProgress &progress)
{
    return ImportQuestionAnswerText(DecodeImportTextCounted(ReadWholeFile(fileName, Links::Follow)), categoryId,
                                    skipPresent, progress);
}

ImportReport ImportQuestionAnswerText(const DecodedText &decoded, const QString &categoryId, bool skipPresent,
                                      const ImportProgress &progress)
{
    const QString &text = decoded.text;
    NoteImporter importer(categoryId, skipPresent);
    importer.report().replacedBytes = decoded.replacedBytes;
    // The size is at least 1, so empty text never divides by zero. A note ending at offset 5000 of
    // 20000 reports 0.25.
    const double size = double(std::max<qsizetype>(text.size(), 1));
    qsizetype notes = 0;
    readNotes(
        text,
        [&](const ImportedNote &note, qsizetype position) {
        importer.add(note);
        // Progress is asked only after every 50th note has been added. When it cancels, reading
        // stops and the notes already added stay. An exception from add propagates out of
        // readNotes.
        if (progress && ++notes % 50 == 0 && !progress(position / size)) {
            importer.report().cancelled = true;
            return false;
        }
        return true;
        },
        importer.report());
    return importer.report();
}
