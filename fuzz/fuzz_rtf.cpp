// Any bytes may arrive as a note's content file. Reading must never crash,
// hang or run out of memory, and whatever it reads must survive being
// written and read again: write(read(write(d))) == write(d) for every
// document d read, else a note would change each time it is saved.

#include "app_error.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &first, const QByteArray &second)
{
    qsizetype at = 0;
    while (at < first.size() && at < second.size() && first[at] == second[at])
        ++at;
    std::fprintf(stderr, "%s (first difference at byte %lld)\n--- first write:\n%s\n--- second write:\n%s\n", what,
                 qlonglong(at), first.constData(), second.constData());
    __builtin_trap();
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
    const std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    try {
        ReadRtf(*doc, bytes);
    } catch (const AppError &) {
        return 0;
    }
    const QByteArray first = WriteRtf(*doc);

    const std::unique_ptr<QTextDocument> again = CreateHiddenEditor();
    try {
        ReadRtf(*again, first);
    } catch (const AppError &e) {
        fail(qPrintable(QStringLiteral("the written document does not read: ") + e.message()), first, {});
    }
    const QByteArray second = WriteRtf(*again);
    if (second != first)
        fail("writing the document read back gives other bytes", first, second);

    QByteArray note, question;
    SplitQuestionAndNote(bytes, note, question);

    // The document as both question and note of one content file: each part
    // must come back as the document wrote alone, whatever it starts or ends
    // with. A page break of its own would move the split, so those are left out.
    if (NoteStartBlock(*doc) == 0
        && !(doc->begin().blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
        SplitQuestionAndNote(JoinQuestionAndNote(*doc, *doc), note, question);
        for (const QByteArray *part : {&question, &note}) {
            const std::unique_ptr<QTextDocument> back = CreateHiddenEditor();
            ReadRtf(*back, *part);
            const QByteArray written = WriteRtf(*back);
            if (written != first)
                fail(part == &note ? "the note split from a join is not the note"
                                   : "the question split from a join is not the question",
                     first, written);
        }
    }
    (void)RichTextTitle(*doc);
    DetectLinks(*doc, Qt::blue);
    return 0;
}
