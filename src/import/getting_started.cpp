/*
 * Builds a category of tutorial notes for a collection that holds nothing yet. lessons() assembles
 * the lessons' texts, taking captions, access keys and shortcuts from the same translations and
 * key sequences the main window uses, so each lesson names what the user actually sees. contentOf
 * turns each lesson into a note file and title with the note editor's own rich-text functions.
 * AddGettingStarted adds the category, adds each note, makes it due at once, then saves; if any
 * step throws, it deletes what it added and rethrows.
 */
#include "getting_started.h"

#include "captions.h"
#include "categories.h"
#include "clock.h"
#include "html_text.h"
#include "items.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_writer.h"
#include "translate.h"
#include "unique_id.h"

#include <QImage>
#include <QKeySequence>
#include <QList>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>
#include <memory>

namespace {

// A caption of the main window as the user sees it there, in their language,
// without its access-key mark.
QString caption(const char *text)
{
    // Translated first and only then stripped, so a translation that moves or changes the mark
    // still loses it.
    return WithoutAccessKey(Tr(text));
}

// A menu command named at a sentence's end, without the dots that say it asks first.
QString commandName(const char *text)
{
    // A loop, not one chop, so three ASCII dots go as well as one ellipsis character: "Import..."
    // becomes "Import".
    QString shown = caption(text);
    while (shown.endsWith(u'.') || shown.endsWith(QChar(0x2026)))
        shown.chop(1);
    return shown;
}

// The key a caption's access-key mark names ("Mark Learned (&L)": L), which
// the translation may change.
QString accessKey(const char *text)
{
    // A caption without a mark gives a null key and so an empty string; the key is uppercased, so
    // "(&l)" also gives "L".
    const QChar key = AccessKey(Tr(text));
    return key.isNull() ? QString() : QString(key.toUpper());
}

QString keys(const QKeySequence &sequence)
{
    // NativeText writes the keys the way the platform shows them in its menus.
    return sequence.toString(QKeySequence::NativeText);
}

QString paragraph(const QString &text)
{
    // Escaped so that a translation holding '<' or '&' shows those characters literally.
    return QLatin1String("<p>") + text.toHtmlEscaped() + QLatin1String("</p>");
}

// The ring of nine dots the notes list shows beside a note, five of them reached.
QImage progressRing()
{
    // The dots sit on a circle of radius 17 around the centre (24, 24); with a dot radius of 4.5
    // the outermost edge reaches 45.5, inside the 48-pixel image.
    constexpr int Size = 48;
    constexpr int Dots = 9;
    QImage image(Size, Size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < Dots; ++i) {
        // Dot 0 is at the top (angle -π/2, centre (24, 7)); y grows downward, so the dots run
        // clockwise, 40 degrees apart.
        const double a = -M_PI / 2 + i * 2 * M_PI / Dots;
        const QPointF centre(Size / 2.0 + 17 * std::cos(a), Size / 2.0 + 17 * std::sin(a));
        // The first five dots are drawn green as reached, the other four grey.
        const bool reached = i < 5;
        p.setPen(QPen(reached ? QColor(20, 110, 30) : QColor(150, 150, 150), 1.5));
        p.setBrush(reached ? QColor(40, 170, 60) : QColor(235, 235, 235));
        p.drawEllipse(centre, 4.5, 4.5);
    }
    p.end();
    return image;
}

// A lesson with a question becomes a question-and-note pair; without one it is a note that is only
// read.
struct Lesson
{
    QString question; // plain text; empty for a note to read
    QString html; // the note
    bool picture = false; // the progress ring in front of the note
};

// An entry of a list, its text in the style the tag gives it, with the keys that give that style.
QString styleEntry(const QString &tag, const QString &text, const QString &shortcut = {})
{
    // Only the tag's first word closes it, so "span style=..." opens the element but "</span>"
    // ends it.
    QString entry = QLatin1String("<li><") + tag + u'>' + text.toHtmlEscaped() + QLatin1String("</")
        + tag.section(u' ', 0, 0) + u'>';
    // The colour entry passes no shortcut and gets no parentheses.
    if (!shortcut.isEmpty())
        entry += QLatin1String(" (") + shortcut.toHtmlEscaped() + u')';
    return entry + QLatin1String("</li>");
}

// The order here is the order the notes are added in; every text is translated anew on each call.
QList<Lesson> lessons()
{
    QList<Lesson> out;
    out << Lesson {Tr("Welcome! Which key shows the answer to a question?"),
                   paragraph(Tr("%1, as on the button \"%2\". Then grade how well you knew the answer with the "
                                "keys 1 to 5: 1 for a wrong answer, 5 for one you knew at once. The better you "
                                "knew it, the later the note comes back.")
                                 .arg(accessKey(N_("Show Answer (&A)")), caption(N_("Show Answer (&A)"))))};
    out << Lesson {QString(),
                   paragraph(Tr("A note without a question is simply read."))
                       + paragraph(Tr("Press %1, as on the button \"%2\", once you have read it: it comes back "
                                      "later to be read again.")
                                       .arg(accessKey(N_("Mark Learned (&L)")), caption(N_("Mark Learned (&L)"))))};
    out << Lesson {QString(),
                   paragraph(Tr("Notes keep their formatting:")) + QLatin1String("<ul>")
                       + styleEntry(QStringLiteral("b"), Tr("bold"), keys(QKeySequence(Qt::CTRL | Qt::Key_B)))
                       + styleEntry(QStringLiteral("i"), Tr("italic"), keys(QKeySequence(Qt::CTRL | Qt::Key_I)))
                       + styleEntry(QStringLiteral("u"), Tr("underlined"), keys(QKeySequence(Qt::CTRL | Qt::Key_U)))
                       + styleEntry(QStringLiteral("span style=\"color:#c03020\""), Tr("in colour"))
                       + QLatin1String("</ul>")
                       + paragraph(Tr("Colours and lists like this one come with notes you import."))};
    out << Lesson {Tr("What does the ring of dots beside a note in the list show?"),
                   paragraph(Tr("How far along the note is: the ring fills as you keep knowing the answer."))
                       + paragraph(Tr("Pictures go into your own notes with \"%1\" in the note editor, or "
                                      "pasted.")
                                       .arg(caption(N_("&Picture...")))),
                   true};
    out << Lesson {QString(),
                   paragraph(Tr("Links in a note open in your web browser."))
                       + paragraph(Tr("Try it: %1").arg(QStringLiteral("www.debian.org")))};
    out << Lesson {QString(),
                   paragraph(Tr("Add notes of your own with %1 or the button \"%2\" on the toolbar.")
                                 .arg(keys(QKeySequence(Qt::CTRL | Qt::Key_N)), caption(N_("&Add Note..."))))
                       + paragraph(Tr("Give a note a question when you want to be asked; leave the question out "
                                      "for a note you only read."))};
    out << Lesson {
        QString(),
        paragraph(Tr("Notes from other programs come in through %1.")
                      .arg(caption(N_("&File")) + QStringLiteral(" \u2192 ") + commandName(N_("&Import..."))))
            + paragraph(Tr("It reads comma or tab delimited text files, and Q:/A: files that hold each "
                           "question after Q: and its answer after A:."))};
    out << Lesson {QString(),
                   paragraph(Tr("\"%1\" lists every note, grouped by when it is due; categories keep subjects "
                                "apart.")
                                 .arg(caption(N_("All"))))
                       + paragraph(Tr("Right-click a note for \"%1\" or \"%2\"; %3 takes back the last grade.")
                                       .arg(caption(N_("&Postpone")), caption(N_("&Restart")),
                                            keys(QKeySequence(QKeySequence::Undo))))
                       + paragraph(Tr("Done with these notes? Delete this category like any other."))};
    return out;
}

// A lesson's content file and title, made as the note editor makes them.
QByteArray contentOf(const Lesson &lesson, QString &title)
{
    const std::unique_ptr<QTextDocument> note = HtmlToRichText(lesson.html);
    // The new paragraph is split off at position 0 with the first paragraph's formats, so the
    // picture gets a paragraph of its own above the text and in its style.
    if (lesson.picture) {
        QTextCursor cursor(note.get());
        cursor.insertBlock(note->begin().blockFormat(), note->begin().charFormat());
        cursor.movePosition(QTextCursor::Start);
        InsertPicture(cursor, progressRing());
    }
    // A note to read takes its title from its own text; a question-and-note pair takes it from the
    // question.
    if (lesson.question.isEmpty()) {
        title = RichTextTitle(*note);
        return WriteRtf(*note);
    }
    const std::unique_ptr<QTextDocument> question = PlainTextToRichText(lesson.question);
    title = RichTextTitle(*question);
    return JoinQuestionAndNote(*question, *note);
}

} // namespace

bool IsCollectionEmpty(const TCategoryTree &tree)
{
    // Empty means All and Trash have no child categories and the notes table holds nothing.
    return tree.rowCount(AllNode(tree)) == 0 && tree.rowCount(TrashNode(tree)) == 0 && Items().Table().isEmpty();
}

QString AddGettingStarted(TCategoryTree &tree)
{
    // The empty id tells the caller nothing was added.
    if (!IsCollectionEmpty(tree))
        return {};
    const QString id = GenerateUniqueId();
    tree.appendChild(AllNode(tree), {Tr("Getting Started"), CategoryKindUser, id});
    QList<Bookmark> added;
    // Held for the whole function, through the rollback in the handler as well.
    const TItems::ChangeBatch changes(Items());
    try {
        // Due now, so that Learn starts on them at once; otherwise as new notes are.
        const TDateTime now = Now();
        for (const Lesson &lesson : lessons()) {
            QString title;
            const QByteArray content = contentOf(lesson, title);
            const Bookmark b = Items().AddItem(id, title, content);
            added << b;
            // Read back after AddItem so only the due date changes and the other schedule fields
            // keep what AddItem gave them.
            NoteRecord schedule = Items().Table().record(b);
            schedule.dueDate = now;
            Items().SetSchedule(b, schedule);
        }
        // Sorted before saving so the new category is written in its sorted place.
        tree.sortChildren(AllNode(tree));
        SaveCategories(tree);
        Items().Save();
    } catch (...) {
        // `added` holds each note whose AddItem returned, including one whose SetSchedule then
        // threw.
        for (const Bookmark b : added)
            Items().DeleteItem(b);
        // Looked up again by id because sortChildren may have moved the category since it was
        // appended.
        const QModelIndex left = FindCategory(tree, id);
        if (left.isValid()) {
            tree.remove(left);
            try {
                // A failure of this second save is swallowed so that the original exception is the
                // one rethrown.
                SaveCategories(tree);
            } catch (...) {
                // The first failure is the one to report.
            }
        }
        throw;
    }
    return id;
}
