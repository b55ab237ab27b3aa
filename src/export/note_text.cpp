/*
 * Splits a note's document into question and note at the first block set to break the page before
 * it, and turns a range of blocks into plain text.
 */
#include "note_text.h"

#include <QTextBlock>
#include <QTextDocument>

int NoteStartBlock(const QTextDocument &document)
{
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        // Only the first break counts, and one before the first block leaves the whole as the note.
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            return block.blockNumber();
    }
    // No block breaks the page, so the question is empty and the note starts at block 0.
    return 0;
}

QString PlainTextOfBlocks(const QTextDocument &document, int first, int end)
{
    QString text;
    QTextBlock block = document.findBlockByNumber(first);
    for (int number = first; block.isValid() && number < end; block = block.next(), ++number) {
        if (number > first)
            text += u'\n';
        QString blockText = block.text();
        blockText.replace(QChar::LineSeparator, u'\n').replace(QChar::Nbsp, u' ');
        // Pictures stand in block text as the object replacement character, so removing it drops
        // them.
        text += blockText.remove(QChar::ObjectReplacementCharacter);
    }
    return text;
}
