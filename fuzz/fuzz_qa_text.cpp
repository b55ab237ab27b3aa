// Any bytes may arrive as a Q:/A: file. Reading must end; no part holds a
// carriage return or U+0002; the parts are no longer than the text allows
// (lines of a plain part joined by a line break, of an HTML part by <br>);
// learning data that reads gives a schedule the export writes and reads
// back the same; and every HTML part becomes a document. The import's own
// UTF-8 check must agree with Qt's decoder on every input.

#include "html_text.h"
#include "import_text.h"
#include "learning_data.h"
#include "question_answer_text.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QString>
#include <QStringDecoder>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QString &piece)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(piece));
    __builtin_trap();
}

void check(const QString &piece, bool html)
{
    for (const QChar c : piece) {
        if (c == u'\r' || (html && c == u'\n'))
            fail("a part holds a line end", piece);
        if (c == QChar(0x0002))
            fail("a part holds U+0002", piece);
    }
    if (html)
        HtmlToRichText(piece);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (IsValidUtf8(bytes) == utf8.hasError())
        fail("the UTF-8 check disagrees with Qt's decoder", QString::fromLatin1(bytes.toHex()));
    const QString text = DecodeImportText(bytes);
    qsizetype total = 0;
    qsizetype notes = 0;
    ImportReport report;
    ReadQuestionAnswerText(
        text,
        [&](const ImportedNote &note) {
        check(note.question, note.questionHtml);
        check(note.note, note.noteHtml);
        total += note.question.size() + note.note.size();
        ++notes;
        if (note.schedule) {
            bool ok = false;
            const std::optional<ImportedSchedule> again = ReadLearningData(WriteLearningData(*note.schedule), ok);
            if (!ok || !again || !(*again == *note.schedule))
                fail("learning data does not read back", WriteLearningData(*note.schedule));
        }
        },
        report);
    if (total > 4 * text.size())
        fail("the parts are longer than the text", text);
    if (notes < 1)
        fail("the last note was not handed over", text);
    return 0;
}
