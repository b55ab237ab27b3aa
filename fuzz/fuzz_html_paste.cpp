// Any bytes may come from the clipboard as HTML or RTF. Pasting them must
// never crash, hang or run out of memory; the HTML Qt's reader is given holds
// only the elements a note keeps, nested no deeper than the bound; and what
// the paste made must last through saves: written as RTF and read back, it
// writes the same bytes every time after the first.
//
// The first byte chooses: bit 0 RTF (else HTML), bits 1-2 where the paste
// goes (an empty note, an empty paragraph after a list, a table's cell, over
// a selection), bit 3 a plain-text paste of the same bytes too.

#include "app_error.h"
#include "html_clean.h"
#include "paste.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QMimeData>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextList>
#include <QTextTable>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

[[noreturn]] void fail(const char *what, const QByteArray &first, const QByteArray &second)
{
    std::fprintf(stderr, "%s\n--- first:\n%s\n--- second:\n%s\n", what, first.constData(), second.constData());
    __builtin_trap();
}

// What the cleaner may write; anything else would be the input's own.
bool writable(QStringView name)
{
    static const char *const names[] = {"a",     "b",   "big", "blockquote", "br",    "center", "cite",   "code", "dd",
                                        "dfn",   "div", "dl",  "dt",         "em",    "font",   "h1",     "h2",   "h3",
                                        "h4",    "h5",  "h6",  "hr",         "i",     "kbd",    "li",     "nobr", "ol",
                                        "p",     "pre", "s",   "samp",       "small", "span",   "strong", "sub",  "sup",
                                        "table", "td",  "th",  "tr",         "tt",    "u",      "ul",     "var"};
    for (const char *n : names) {
        if (name == QLatin1String(n))
            return true;
    }
    return false;
}

void checkCleaned(const QString &html)
{
    int depth = 0;
    for (qsizetype at = html.indexOf(u'<'); at >= 0; at = html.indexOf(u'<', at)) {
        const bool closing = at + 1 < html.size() && html[at + 1] == u'/';
        const qsizetype start = at + (closing ? 2 : 1);
        qsizetype end = start;
        while (end < html.size() && html[end].isLetterOrNumber())
            ++end;
        const QStringView name = QStringView(html).sliced(start, end - start);
        if (!writable(name))
            fail("the cleaned HTML holds an element it may not", html.toUtf8(), name.toUtf8());
        // Past the tag: its attribute values are quoted and may hold anything.
        bool quoted = false;
        while (end < html.size() && (quoted || html[end] != u'>')) {
            if (html[end] == u'"')
                quoted = !quoted;
            ++end;
        }
        at = end;
        if (name == u"br" || name == u"hr")
            continue;
        depth += closing ? -1 : 1;
        // The bound on nesting, a table's rows and cells within it.
        if (depth > 48 || depth < 0)
            fail("the cleaned HTML nests too deep or closes what is not open", html.toUtf8(),
                 QByteArray::number(depth));
    }
    if (depth != 0)
        fail("the cleaned HTML leaves elements open", html.toUtf8(), QByteArray::number(depth));
}

// The note before the paste, with the cursor where the paste goes.
QTextCursor prepare(QTextDocument &note, int where)
{
    QTextCursor cursor(&note);
    switch (where) {
    case 1:
        cursor.insertText(QStringLiteral("before"));
        cursor.createList(QTextListFormat::ListDisc);
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("item"));
        cursor.insertBlock();
        cursor.setBlockFormat(QTextBlockFormat());
        break;
    case 2: {
        QTextTable *table = cursor.insertTable(2, 2);
        cursor = table->cellAt(1, 0).firstCursorPosition();
        cursor.insertText(QStringLiteral("cell"));
        break;
    }
    case 3:
        cursor.insertText(QStringLiteral("one two three"));
        cursor.setPosition(4);
        cursor.setPosition(7, QTextCursor::KeepAnchor);
        break;
    default:
        break;
    }
    return cursor;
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
    if (size == 0)
        return 0;
    const std::uint8_t choice = data[0];
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const bool rtf = choice & 1;
    QMimeData mime;
    mime.setData(rtf ? QStringLiteral("text/rtf") : QStringLiteral("text/html"), bytes);
    if (!rtf)
        checkCleaned(CleanPastedHtml(mime.html()).html);

    const std::unique_ptr<QTextDocument> note = CreateHiddenEditor();
    QTextCursor cursor = prepare(*note, (choice >> 1) & 3);
    try {
        PasteIntoNote(cursor, mime);
    } catch (const AppError &) {
        return 0;
    }
    if (choice & 8) {
        const std::unique_ptr<QTextDocument> plain = CreateHiddenEditor();
        QTextCursor at(plain.get());
        PastePlainTextIntoNote(at, mime);
    }

    const QByteArray first = WriteRtf(*note);
    const std::unique_ptr<QTextDocument> again = CreateHiddenEditor();
    ReadRtf(*again, first);
    const QByteArray second = WriteRtf(*again);
    const std::unique_ptr<QTextDocument> third = CreateHiddenEditor();
    ReadRtf(*third, second);
    if (WriteRtf(*third) != second)
        fail("a pasted note changes each time it is saved", second, WriteRtf(*third));
    (void)RichTextTitle(*note);
    return 0;
}
