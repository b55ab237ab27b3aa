#include "question_answer_text.h"

#include "file_io.h"
#include "import_text.h"
#include "items.h"

namespace {

constexpr char16_t RemovedChar = 0x0002;

// A character outside the basic plane counts as one, so it is never cut in half.
QStringView dropCharacters(QStringView line, int count)
{
    qsizetype i = 0;
    for (; count > 0 && i < line.size(); --count)
        i += (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate()) ? 2 : 1;
    return line.sliced(i);
}

} // namespace

void ReadQuestionAnswerText(QStringView text,
                            const std::function<void(const QString &question, const QString &answer)> &addNote)
{
    QString question;
    QString answer;
    bool inAnswer = false;
    QString cleaned;
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        qsizetype end = start;
        while (end < n && text[end] != u'\r' && text[end] != u'\n')
            ++end;
        QStringView line = text.sliced(start, end - start);
        start = end + ((end + 1 < n && text[end] == u'\r' && text[end + 1] == u'\n') ? 2 : 1);

        if (line.contains(QChar(RemovedChar))) {
            cleaned = line.toString();
            cleaned.remove(QChar(RemovedChar));
            line = cleaned;
        }
        if (line.startsWith(u"Q: ")) {
            if (inAnswer) {
                addNote(question, answer);
                question.clear();
                answer.clear();
                inAnswer = false;
            }
            question += line.sliced(3);
        } else if (line.startsWith(u"A: ")) {
            inAnswer = true;
            answer += line.sliced(3);
        } else {
            (inAnswer ? answer : question) += dropCharacters(line, 3);
        }
    }
    addNote(question, answer);
}

bool ImportQuestionAnswerText(const QString &fileName, const QString &categoryId)
{
    const QString text = DecodeImportText(ReadWholeFile(fileName));
    ReadQuestionAnswerText(text, [&](const QString &question, const QString &answer) {
        Items().AddItemFromText(categoryId, question, answer);
    });
    return true;
}
