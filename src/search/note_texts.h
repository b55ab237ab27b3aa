#pragma once

#include <QByteArray>
#include <QString>

// A note's texts as the search index takes them: plain text, the question
// and the note apart, pictures left out.
struct NoteTexts
{
    QString question;
    QString note;
    // The file is there but could not be read: not a regular file, no access.
    bool unreadable = false;
};

// Of content bytes that are not RTF, or of a damaged file, whatever could be read.
NoteTexts NoteTextsOf(const QByteArray &content);
// A missing or unreadable file has no texts; an unreadable one says so.
NoteTexts ReadNoteTexts(const QString &contentFileName);

// What tells whether a note's indexed texts are still its own: its title and
// its content file's stamp (which file, its size and time of change). Empty
// without a file name.
QString NoteStamp(const QString &title, const QString &contentFileName);
