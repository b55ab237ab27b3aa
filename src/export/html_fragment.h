#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <utility>

class QTextDocument;
class QTextImageFormat;

// The folder of an export file's pictures: beside it, named after it
// ("notes.txt" gives "notes_media").
QString ExportMediaFolder(const QString &exportFileName);

// The pictures of an HTML export. Each is written once, named by its bytes,
// into the media folder, which is made at the first picture. Destroyed
// without keep(), it removes the files it wrote and the folder it made, so
// that a failed or cancelled export leaves nothing behind.
class ExportPictures
{
public:
    // `reference` goes before each file name in the HTML: the folder as the
    // export file sees it, or empty where the HTML's reader looks pictures up
    // by name in a folder of its own.
    ExportPictures(const QString &folder, const QString &reference);
    ~ExportPictures();
    ExportPictures(const ExportPictures &) = delete;
    ExportPictures &operator=(const ExportPictures &) = delete;

    // Where an <img> finds the picture, its file written at first sight;
    // empty for a picture that has nothing to show. Throws AppError when the
    // file cannot be written.
    QString add(const QTextDocument &document, const QTextImageFormat &format);
    // Puts the written files on the disk and keeps them. Throws AppError.
    void keep();

private:
    QString m_folder;
    QString m_reference;
    // By resource name and bytes, which QHash hashes far faster than a digest is made.
    QHash<std::pair<QString, QByteArray>, QString> m_sources;
    QStringList m_written;
    bool m_madeFolder = false;
    bool m_kept = false;
};

// Blocks [first, end) as a compact HTML fragment: one paragraph as it
// stands, several each in a <div>; bold, italic, underline, strike-out,
// superscript, subscript, colour, links, line breaks and pictures. Spaces
// and tabs are written so that an HTML reader keeps them, and the fragment
// holds no line break of its own.
QString HtmlOfBlocks(const QTextDocument &document, int first, int end, ExportPictures &pictures);
