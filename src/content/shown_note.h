#pragma once

#include <QByteArray>
#include <QColor>
#include <QTextBlock>

#include <memory>
#include <optional>

class QTextDocument;
class RtfSliceReader;

// Notes as the main window's panes show them: read for display only, never
// written back. A note of many megabytes shows its first part at once and
// the whole on request, read a slice at a time.

// A note's text as a content file holds it: the RTF, and the paragraph of
// its document where the note starts (after a question; 0 without one).
struct NoteRtf
{
    QByteArray rtf;
    int firstBlock = 0;
    bool isEmpty() const { return rtf.isEmpty(); }
};

// RTF up to this size is shown whole at once; of a larger note, the first
// part: FirstPartBytes of it, read on to the end of a paragraph.
qsizetype WholeNoteBytes();
void SetWholeNoteBytesForTesting(std::optional<qsizetype> bytes);
qsizetype FirstPartBytes();

// Reads the note into the document as the panes show it: addresses are
// links, and paragraphs too long to lay out at once are shown in pieces.
// The document may be on view: the view lays it out a screen at a time.
// Returns true when only the first part was read, the note being larger
// than WholeNoteBytes. With noteStart, also gives NoteStartBlock of the RTF
// as read, before any paragraph went. Throws AppError when the note is not
// RTF.
bool ReadNoteForView(QTextDocument &document, const NoteRtf &note, const QColor &linkColour, int *noteStart = nullptr);

// Reads a whole note for view as ReadNoteForView does, a slice at a time,
// into a document of its own that no view shows until it is ready.
class WholeNoteReader
{
public:
    // The new document takes its settings (fonts, margins, indents, width) from `like`.
    // Throws AppError when the note is not RTF.
    WholeNoteReader(const NoteRtf &note, const QColor &linkColour, const QTextDocument &like);
    ~WholeNoteReader();

    // Does about one slice of the work; true once the document is ready.
    bool readOn();
    // The document, once ready; the reader gives it up.
    std::unique_ptr<QTextDocument> takeDocument();

private:
    NoteRtf m_note;
    QColor m_linkColour;
    std::unique_ptr<QTextDocument> m_document;
    std::unique_ptr<RtfSliceReader> m_reader;
    QTextBlock m_next; // where preparing the text for view goes on
    bool m_ready = false;
};
