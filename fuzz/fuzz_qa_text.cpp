// Any bytes may arrive as a Q:/A: file. Reading must end, and every piece it
// gives comes from within one line of the text with U+0002 taken out, so no
// question or answer holds a line break, and together they are no longer
// than the text. The import's own UTF-8 check, which decides between UTF-8
// and Windows-1252, must agree with Qt's decoder on every input.

#include "import_text.h"
#include "question_answer_text.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace {

[[noreturn]] void fail(const char *what, const QString &piece)
{
    std::fprintf(stderr, "%s: \"%s\"\n", what, qPrintable(piece));
    __builtin_trap();
}

void check(const QString &piece)
{
    for (const QChar c : piece) {
        if (c == u'\r' || c == u'\n')
            fail("a piece holds a line break", piece);
        if (c == QChar(0x0002))
            fail("a piece holds U+0002", piece);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString decoded = utf8.decode(bytes);
    if (IsValidUtf8(bytes) == utf8.hasError())
        fail("the UTF-8 check disagrees with Qt's decoder", QString::fromLatin1(bytes.toHex()));
    const QString text = DecodeImportText(bytes);
    qsizetype total = 0;
    qsizetype pairs = 0;
    ReadQuestionAnswerText(text, [&](const QString &question, const QString &answer) {
        check(question);
        check(answer);
        total += question.size() + answer.size();
        ++pairs;
    });
    if (total > text.size())
        fail("the pairs are longer than the text", text);
    if (pairs < 1)
        fail("the last pair was not handed over", text);
    return 0;
}
