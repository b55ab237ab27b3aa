/*
 * Writes export records as UTF-8 bytes appended to a caller's buffer, so records can be added one
 * after another. Tab-separated rows quote a field only when it needs it; Q:/A: notes write one
 * tagged line per line of text.
 */
#include "text_rows.h"

namespace {

bool needsQuotes(const QString &field)
{
    // A leading '#' is quoted so that the row is not read as a header line.
    if (field.startsWith(u'#'))
        return true;
    for (const QChar c : field) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u'"')
            return true;
    }
    return false;
}

void appendLines(QByteArray &out, const char *tag, QString text)
{
    // Every line break the reader knows starts a line of its own.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    qsizetype start = 0;
    while (true) {
        const qsizetype end = text.indexOf(u'\n', start);
        // For "a\nb" the first pass takes "a" (end 1) and the second "b" (end -1); an empty text
        // still writes one tag line.
        QString line = text.sliced(start, (end < 0 ? text.size() : end) - start);
        // '&' is replaced first, so the '&' of an added "&lt;" is not escaped again.
        line.replace(u'&', QLatin1String("&amp;")).replace(u'<', QLatin1String("&lt;"));
        out += tag;
        out += line.toUtf8();
        out += "\r\n";
        if (end < 0)
            break;
        start = end + 1;
    }
}

} // namespace

void AppendTabSeparatedRow(QByteArray &out, std::initializer_list<QString> fields)
{
    bool first = true;
    for (const QString &field : fields) {
        if (!first)
            out += '\t';
        first = false;
        if (!needsQuotes(field)) {
            out += field.toUtf8();
            continue;
        }
        out += '"';
        // Inner quotes are doubled: a"b is written as "a""b".
        out += QString(field).replace(u'"', QLatin1String("\"\"")).toUtf8();
        out += '"';
    }
    out += '\n';
}

void AppendQuestionAnswerNote(QByteArray &out, const QString &question, const QString &note,
                              const QString &learningData)
{
    appendLines(out, "Q: ", question);
    appendLines(out, "A: ", note);
    // The learning data is written as it is, neither escaped nor split into lines.
    out += "I: ";
    out += learningData.toUtf8();
    out += "\r\n\r\n";
}
