// Showing a note needs its rich text, which the notes store cannot read by itself.
#include "items.h"
#include "rich_text.h"
#include "rtf_reader.h"

#include <QFile>
#include <QGuiApplication>
#include <QPalette>
#include <QTextDocument>

namespace {

void load(QTextDocument &pane, const QByteArray &rtf)
{
    pane.clear();
    if (rtf.isEmpty())
        return;
    ReadRtf(pane, rtf);
    DetectLinks(pane, QGuiApplication::palette().color(QPalette::Link));
}

} // namespace

bool TItems::ShowItem(Bookmark b, QTextDocument &question, QTextDocument &note, QByteArray &answerBuffer)
{
    const QString fileName = ContentFileName(b);
    if (fileName.isEmpty() || !QFile::exists(fileName))
        return false;
    QByteArray noteRtf;
    QByteArray questionRtf;
    SplitQuestionAndNote(fileName, noteRtf, questionRtf);
    load(question, questionRtf);
    answerBuffer.clear();
    if (!questionRtf.isEmpty()) {
        answerBuffer = noteRtf;
        note.clear();
    } else {
        load(note, noteRtf);
    }
    return true;
}
