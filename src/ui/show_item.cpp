// Showing a note needs its rich text, which the notes store cannot read by itself.
#include "show_item.h"

#include "file_io.h"
#include "items.h"
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "shown_note.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTextDocument>

bool ShowItem(Bookmark b, QTextDocument &question, QTextDocument &note, NoteRtf &answerBuffer, NoteRtf &whole)
{
    const QString fileName = Items().ContentFileName(b);
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return false;
    QByteArray content = ReadWholeFile(fileName);
    // Content that is not RTF shows as an empty note, as SplitQuestionAndNote reads it.
    if (!IsRtf(content))
        content.clear();
    const QColor link = QGuiApplication::palette().color(QPalette::Link);
    answerBuffer = {};
    whole = {};
    // Most notes have no question: read once, straight into the note pane.
    int noteStart = 0;
    const bool firstPart = ReadNoteForView(note, {content, 0}, link, &noteStart);
    if (noteStart == 0) {
        question.clear();
        if (firstPart)
            whole = {content, 0};
        return true;
    }
    if (firstPart) {
        // Too large to split at once: the question is the first part's
        // paragraphs before the note, and the answer is read from the
        // content when it is shown.
        const auto part = CreateHiddenEditor();
        ReadRtfFirstPart(*part, content, FirstPartBytes());
        ReadNoteForView(question, {WriteRtf(*part, 0, noteStart), 0}, link);
        answerBuffer = {content, noteStart};
    } else {
        QByteArray noteRtf;
        QByteArray questionRtf;
        SplitQuestionAndNote(content, noteRtf, questionRtf);
        ReadNoteForView(question, {questionRtf, 0}, link);
        answerBuffer = {noteRtf, 0};
    }
    note.clear();
    return true;
}
