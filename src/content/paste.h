#pragma once

#include <QString>
#include <QStringList>

class QMimeData;
class QTextCursor;

// What a paste or a drop put into a note.
struct PasteResult
{
    bool inserted = false;
    int remotePictures = 0; // pictures on the web, left out: nothing is fetched
    int lostPictures = 0; // pictures that could not be read, left out
};

// What a note takes from the clipboard or a drop, in this order of
// preference: RTF, HTML, a picture, a metafile, plain Unicode text. RTF and
// HTML keep their shape: styles, colours, lists, tables, links, pictures.
// HTML takes the note's font where it sets none and loses the ink and paper
// colours of web pages; its pictures come only from data: addresses and
// local files.
bool CanPasteIntoNote(const QMimeData &mime);

// Inserts at the cursor, in place of its selection and as one undo step,
// the first of these the data offers; the cursor ends up after it. A page
// break in what is pasted is dropped, since one starts a note's answer.
// Nothing is inserted when none is on offer. Throws AppError, changing
// nothing, when all there is on offer is larger than a paste takes.
PasteResult PasteIntoNote(QTextCursor &cursor, const QMimeData &mime);

// "Paste as Plain Text": only the text (of plain text, else of HTML, else of
// RTF), in the cursor's style, one paragraph per line.
bool CanPastePlainTextIntoNote(const QMimeData &mime);
bool PastePlainTextIntoNote(QTextCursor &cursor, const QMimeData &mime);

// The local files of a drop, or none when it holds anything but local files.
QStringList DroppedFiles(const QMimeData &mime);

// Inserts dropped files at the cursor in their order, as one undo step: a
// picture (PNG, JPEG, GIF, BMP, a metafile) as a picture, PNG and JPEG kept
// as their bytes; an RTF document as its document; a web page (.htm, .html)
// as pasted HTML; and a text file (.txt, or any file that is valid UTF-8) as
// its text. Only regular files are read, at most 50 MB in all. Throws
// AppError naming the first file that cannot be read or is none of these;
// nothing is inserted then.
PasteResult DropFilesIntoNote(QTextCursor &cursor, const QStringList &fileNames);

// What the user is told when a paste or a drop left pictures out, else nothing.
QString PasteReport(const PasteResult &result);
