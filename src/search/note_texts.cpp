#include "note_texts.h"

#include "app_error.h"
#include "file_io.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QTextDocument>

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
        NoteTexts none;
        none.unreadable = StampOfFile(contentFileName).exists;
        return none;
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
    const FileStamp file = StampOfFile(contentFileName);
    if (!file.exists)
        return QStringLiteral("-:%1").arg(hash, 0, 16);
    // A rewritten file is a new one (a new inode), whatever its size and time.
    return QStringLiteral("%1:%2:%3:%4").arg(file.size).arg(file.modifiedNs).arg(file.inode).arg(hash, 0, 16);
}
