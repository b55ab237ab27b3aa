#include "note_texts.h"

#include "app_error.h"
#include "file_io.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QFile>
#include <QTextDocument>

#include <sys/stat.h>

NoteTexts NoteTextsOf(const QByteArray &content)
{
    QTextDocument document;
    document.setUndoRedoEnabled(false);
    ReadRtfText(document, content);
    const int noteStart = NoteStartBlock(document);
    return {PlainTextOfBlocks(document, 0, noteStart), PlainTextOfBlocks(document, noteStart, document.blockCount())};
}

NoteTexts ReadNoteTexts(const QString &contentFileName)
{
    if (contentFileName.isEmpty())
        return {};
    QByteArray content;
    try {
        content = ReadWholeFile(contentFileName);
    } catch (const AppError &) {
        // The note shows the same failure when it is opened; the index just has nothing of it.
        return {};
    }
    return NoteTextsOf(content);
}

QString NoteStamp(const QString &title, const QString &contentFileName)
{
    if (contentFileName.isEmpty())
        return {};
    // FNV-1a: the same on every run, unlike qHash.
    quint64 hash = 14695981039346656037ull;
    for (const QChar c : title) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    struct stat status {};
    const QByteArray name = QFile::encodeName(contentFileName);
    if (::stat(name.constData(), &status) != 0)
        return QStringLiteral("-:%1").arg(hash, 0, 16);
    return QStringLiteral("%1:%2.%3:%4")
        .arg(qint64(status.st_size))
        .arg(qint64(status.st_mtim.tv_sec))
        .arg(qint64(status.st_mtim.tv_nsec))
        .arg(hash, 0, 16);
}
