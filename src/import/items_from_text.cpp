// TItems::AddItemFromText lives with the import, its only user: it needs the
// rich-text functions, which the notes library below them cannot see.

#include "items.h"
#include "rich_text.h"
#include "rtf_writer.h"

#include <QTextDocument>

#include <algorithm>

namespace {

// Control characters count as blank too: they would give a note that shows nothing.
bool isBlank(const QString &text)
{
    return std::all_of(text.cbegin(), text.cend(),
                       [](QChar c) { return c.isSpace() || c.category() == QChar::Other_Control; });
}

} // namespace

// Plain texts become a note in "Arial" 10 points, not in the option's fonts.
// False when the note text is blank: the row or pair is skipped.
bool TItems::AddItemFromText(const QString &categoryId, const QString &question, const QString &note)
{
    if (isBlank(note))
        return false;
    if (isBlank(question)) {
        const std::unique_ptr<QTextDocument> noteDocument = PlainTextToRichText(note);
        AddItem(categoryId, RichTextTitle(*noteDocument), WriteRtf(*noteDocument));
        return true;
    }
    QString title;
    const QByteArray content = JoinPlainQuestionAndNote(question, note, title);
    AddItem(categoryId, title, content);
    return true;
}
