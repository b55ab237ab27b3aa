/*
 * A Qt Test suite for note export: each test builds notes in a fresh item table under a temporary
 * app folder, exports them, and reads the result back with the program's own readers and
 * importers. Helpers in the anonymous namespace add notes, read a note the way the editor shows
 * it, print schedules to full precision and stand in for the save dialog. init resets options, the
 * table and the message-box handler before every test, and cleanup unhooks the handlers. The tests
 * cover layouts, HTML white space, picture media folders, cancel and failure, the All category,
 * the export dialog and the File menu.
 */
#include "app_error.h"
#include "app_folder_fixture.h"
#include "categories.h"
#include "category_tree.h"
#include "delimited_text.h"
#include "export_dialog.h"
#include "export_notes.h"
#include "file_io.h"
#include "html_fragment.h"
#include "html_text.h"
#include "items.h"
#include "main_window.h"
#include "modal_dialog.h"
#include "note_importer.h"
#include "options.h"
#include "question_answer_text.h"
#include "rich_text.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "shown_boxes.h"

#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QRadioButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>

#include <algorithm>

namespace {

// Category ids for the Categories tree: Words is the usual export source, Other a second live
// category, Trashed sits under the Trash node, and Back receives re-imports so they never mix with
// the originals.
const QString Words = QStringLiteral("words00001");
const QString Other = QStringLiteral("other00001");
const QString Trashed = QStringLiteral("gone000001");
const QString Back = QStringLiteral("back000001");

// A note as the editor stores it: a question (none when empty) and the note.
// Plain texts keep tabs and runs of spaces; HTML gives formatting.
Bookmark addNote(const QString &categoryId, const QString &question, const QString &note, bool html = false)
{
    // Both branches return a std::unique_ptr<QTextDocument>, so either kind of text feeds the same
    // storage calls below.
    auto document = [html](const QString &text) {
        if (!html)
            return PlainTextToRichText(text);
        std::unique_ptr<QTextDocument> d = CreateHiddenEditor();
        d->setHtml(text);
        return d;
    };
    const std::unique_ptr<QTextDocument> noteDocument = document(note);
    // With no question the note is stored alone and titled by its own text; otherwise the title
    // comes from the question and both parts are joined into one content.
    if (question.isEmpty())
        return Items().AddItem(categoryId, RichTextTitle(*noteDocument), WriteRtf(*noteDocument));
    const std::unique_ptr<QTextDocument> questionDocument = document(question);
    return Items().AddItem(categoryId, RichTextTitle(*questionDocument),
                           JoinQuestionAndNote(*questionDocument, *noteDocument));
}

// What a note shows, read the way the program reads it, not the way the export does.
struct Shown
{
    QString title;
    QString question;
    QString note;
    QString questionLook;
    QString noteLook;
    bool operator==(const Shown &) const = default;
};

// The text of every run with a look of its own, and that look.
QString lookOf(const QTextDocument &document)
{
    // One entry per formatted fragment, such as "bold: bold" for a bold run of "bold"; unformatted
    // fragments are skipped, so a plain document gives an empty string.
    QStringList runs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            QString look;
            // Only weights above Medium count as bold, so DemiBold and heavier all read the same.
            if (f.fontWeight() > QFont::Medium)
                look += QLatin1String(" bold");
            if (f.fontItalic())
                look += QLatin1String(" italic");
            if (f.fontUnderline())
                look += QLatin1String(" underline");
            if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
                look += QLatin1String(" sub");
            if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
                look += QLatin1String(" super");
            // An explicit black foreground is treated like no colour, so a reader that sets black
            // and one that sets nothing compare equal.
            if (f.hasProperty(QTextFormat::ForegroundBrush) && f.foreground().color() != Qt::black)
                look += u' ' + f.foreground().color().name();
            if (!look.isEmpty())
                runs << it.fragment().text().trimmed() + u':' + look;
        }
    }
    return runs.join(u'|');
}

Shown shown(Bookmark b)
{
    Shown out;
    out.title = Items().GetTitle(b);
    QByteArray noteRtf, questionRtf;
    // A missing or unreadable content file throws AppError; the note then shows its title as the
    // note text, which is what the export writes for such notes.
    try {
        SplitQuestionAndNote(Items().ContentFileName(b), noteRtf, questionRtf);
    } catch (const AppError &) {
        out.note = out.title;
        return out;
    }
    const std::unique_ptr<QTextDocument> note = CreateHiddenEditor();
    ReadRtf(*note, noteRtf);
    out.note = note->toPlainText();
    out.noteLook = lookOf(*note);
    // An empty question part means a note without a question, so question and questionLook stay
    // empty.
    if (!questionRtf.isEmpty()) {
        const std::unique_ptr<QTextDocument> question = CreateHiddenEditor();
        ReadRtf(*question, questionRtf);
        out.question = question->toPlainText();
        out.questionLook = lookOf(*question);
    }
    return out;
}

QList<Shown> shownNotes(const QString &categoryId)
{
    QList<Shown> out;
    // The order follows table iteration, and the read-back comparison matches notes index by index
    // in this order.
    for (const Bookmark b : Items().Table()) {
        if (Items().GetCategoryId(b) == categoryId)
            out << shown(b);
    }
    return out;
}

// Every field of each note's schedule, exactly.
QStringList schedules(const QString &categoryId)
{
    QStringList out;
    for (const Bookmark b : Items().Table()) {
        const NoteRecord &r = Items().Table().record(b);
        if (r.categoryId == categoryId)
            out << QStringLiteral("due %1 easiness %2 iterations %3 grade %4 status %5 interval %6")
                       .arg(r.dueDate, 0, 'g', 17)
                       .arg(r.easiness, 0, 'g', 17)
                       .arg(r.iterations)
                       .arg(r.lastGrade)
                       .arg(r.status)
                       .arg(r.lastInterval);
    }
    return out;
}

// Reads back a tab-separated export with our own delimited reader and imports its notes.
void importDelimited(const QString &fileName, const QString &categoryId, bool html, const QString &questionColumn,
                     const QString &noteColumn)
{
    DelimitedReadSettings settings;
    settings.delimiter = u'\t';
    // Columns are found by their names in the first row, so the helper does not depend on column
    // order.
    settings.firstRowHoldsNames = true;
    const DelimitedTable table = ReadDelimitedText(ReadWholeFile(fileName), settings);
    const qsizetype question = table.columnNames().indexOf(questionColumn);
    const qsizetype note = table.columnNames().indexOf(noteColumn);
    // A failed QVERIFY2 returns only from this helper; the caller checks QTest::currentTestFailed
    // afterwards.
    QVERIFY2(question >= 0 && note >= 0, qPrintable(table.columnNames().join(u'|')));
    NoteImporter importer(categoryId, false);
    for (qsizetype row = 0; row < table.rowCount(); ++row)
        importer.add({table.value(row, question), table.value(row, note), html, html, std::nullopt});
}

struct Categories
{
    TCategoryTree tree;
    // The roots must exist before AllNode and TrashNode can be looked up; Trashed goes under
    // Trash, so an export of everything must skip it.
    Categories()
    {
        CreateCategoryRoots(tree);
        tree.appendChild(AllNode(tree), {QStringLiteral("Word lists"), CategoryKindUser, Words});
        tree.appendChild(AllNode(tree), {QStringLiteral("Other"), CategoryKindUser, Other});
        tree.appendChild(TrashNode(tree), {QStringLiteral("Gone"), CategoryKindUser, Trashed});
        tree.appendChild(AllNode(tree), {QStringLiteral("Back"), CategoryKindUser, Back});
    }
};

// A small solid image: two calls with the same colour give identical pictures, and different
// colours give different ones.
QImage picture(QColor colour)
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

Bookmark addPictureNote(const QString &categoryId, const QString &text, const QImage &image)
{
    const std::unique_ptr<QTextDocument> document = CreateHiddenEditor();
    QTextCursor cursor(document.get());
    cursor.insertText(text);
    InsertPicture(cursor, image);
    // The note's title is its plain text, without the picture.
    return Items().AddItem(categoryId, text, WriteRtf(*document));
}

QStringList filesIn(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

// Answers the export's file-save dialog and remembers what it was asked.
struct SaveChooser
{
    QString answer;
    QString filter;
    QString suggested;
    // The save chooser stays hooked for this object's lifetime, so it must outlive the export it
    // answers; an empty answer acts as a cancelled save dialog.
    explicit SaveChooser(const QString &fileName) : answer(fileName)
    {
        // The hook records the filter and suggested file name it was offered, then returns the
        // prepared answer.
        SetExportFileChooser([this](QWidget *, const QString &, const QString &f, const QString &s) {
            filter = f;
            suggested = s;
            return answer;
        });
    }
    ~SaveChooser() { SetExportFileChooser({}); }
};

} // namespace

class TestExport : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        // Each test starts from default options and an empty item table.
        Options().SetDefaults();
        Items().CreateTable();
        SetMessageBoxHandler(&m_boxes);
        // m_boxes lives as long as the test object, so boxes from an earlier test are cleared
        // here.
        m_boxes.shown.clear();
    }
    void cleanup()
    {
        // Unhooking here keeps handlers that point into this test from reaching later tests.
        SetMessageBoxHandler(nullptr);
        SetDialogRunner({});
    }

    void eachLayoutReadsBack_data();
    void eachLayoutReadsBack();
    void htmlKeepsWhatAReaderWouldFold_data();
    void htmlKeepsWhatAReaderWouldFold();
    void htmlPicturesGoToTheMediaFolder();
    void cancelledOrFailedExportLeavesNothing();
    void allTakesEveryLiveCategory();
    void dialogRunsTheExport_data();
    void dialogRunsTheExport();
    void fileMenuOffersExportAfterImport();

private:
    ShownBoxes m_boxes;
};

void TestExport::eachLayoutReadsBack_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<bool>("html");
    QTest::addRow("tab-separated, plain") << int(ExportLayout::TabSeparated) << false;
    QTest::addRow("tab-separated, HTML") << int(ExportLayout::TabSeparated) << true;
    QTest::addRow("flashcards") << int(ExportLayout::Flashcards) << true;
    QTest::addRow("Q:/A:") << int(ExportLayout::QuestionAnswer) << false;
}

void TestExport::eachLayoutReadsBack()
{
    QFETCH(int, layout);
    QFETCH(bool, html);
    AppFolderFixture folder;
    const Categories categories;
    // First, where a line of "#key:value" would be taken for a settings line.
    addNote(Words, QStringLiteral("#include: which header?"), QStringLiteral("<iostream>"));
    addNote(Words, QStringLiteral("What is the capital of France?"), QStringLiteral("Paris"));
    addNote(Words,
            QStringLiteral("<p>Formatted question</p><p><b>bold</b> <i>italic</i> <u>under</u> H<sub>2</sub>O "
                           "e<sup>x</sup> <span style=\"color:#ff0000\">red</span></p>"),
            QStringLiteral("<p>Plain first line</p><p>second <b>line</b><br>after a break</p>"), true);
    addNote(Words, QStringLiteral("Line one\nLine two\n\nLine four"), QStringLiteral("First\nSecond"));
    addNote(Words, QString(), QStringLiteral("Only a note, without a question"));
    addNote(Words, QStringLiteral("Tab\there, \"quoted\", <b>not bold</b> & &amp; too"),
            QStringLiteral("Größe · ελληνικά · 日本語 · 🙂\ntwo  spaces and a\u00a0no-break one"));
    // Removing its content file makes this one note without content, which the report counts in
    // withoutContent.
    const Bookmark lost = addNote(Words, QStringLiteral("Lost question"), QStringLiteral("Lost note"));
    QVERIFY(QFile::remove(Items().ContentFileName(lost)));
    // Schedules of every kind: new, under way with a due time of day, completed.
    int i = 0;
    for (const Bookmark b : Items().Table()) {
        NoteRecord &r = Items().Table().record(b);
        // Dates alternate between whole days and a time of day: i = 0 gives 45300.0 and i = 1
        // gives 45317.375.
        r.dueDate = 45300.0 + 17 * i + (i % 2 ? 0.375 : 0);
        // Computed in float and then widened, so the value is not a short decimal; e.g. 2.6f is
        // not exactly 2.6, and only an exact write and read keeps it.
        r.easiness = double(2.5f + 0.1f * float(i));
        // With i % 3 = 0, 1, 2 the iterations are 1, 4 and MaxIterations, the last with
        // StatusCompleted; lastGrade runs through 0 to 5.
        r.iterations = i % 3 == 2 ? Options().MaxIterations : 1 + 3 * (i % 3);
        r.status = i % 3 == 2 ? StatusCompleted : StatusActive;
        r.lastGrade = i % 6;
        r.lastInterval = 4 * i;
        ++i;
    }

    // Expected values are read before the export, from Words, including the note whose content
    // file is gone.
    QList<Shown> expected = shownNotes(Words);
    // Plain text has no look.
    for (Shown &note : expected) {
        // A plain export drops formatting, so in plain rows the expected looks are emptied.
        if (!html)
            note.questionLook = note.noteLook = QString();
    }
    const QString fileName = folder.path() + QStringLiteral("/export.txt");
    const ExportReport report = ExportNotes(categories.tree, Words, {ExportLayout(layout), html}, fileName);
    // written counts every note, the one without content included.
    QCOMPARE(report.written, expected.size());
    QCOMPARE(report.withoutContent, 1);

    switch (ExportLayout(layout)) {
    case ExportLayout::TabSeparated:
        importDelimited(fileName, Back, html, QStringLiteral("Question"), QStringLiteral("Note"));
        break;
    case ExportLayout::Flashcards:
        // Flashcard files are always read as HTML, under the columns Front and Back.
        importDelimited(fileName, Back, true, QStringLiteral("Front"), QStringLiteral("Back"));
        break;
    case ExportLayout::QuestionAnswer: {
        const QByteArray bytes = ReadWholeFile(fileName);
        // The Q:/A: file starts with a UTF-8 byte order mark, and every newline in it is part of a
        // CRLF pair.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QCOMPARE(bytes.count('\n'), bytes.count("\r\n"));
        ImportQuestionAnswerText(fileName, Back, false);
        // Only the Q:/A: layout carries schedules back, so only here are they compared.
        QCOMPARE(schedules(Back), schedules(Words));
        break;
    }
    }
    // A failure inside importDelimited returns only from that helper, so the comparisons stop
    // here.
    if (QTest::currentTestFailed())
        return;
    const QList<Shown> back = shownNotes(Back);
    QCOMPARE(back.size(), expected.size());
    for (qsizetype n = 0; n < back.size(); ++n) {
        QCOMPARE(back[n].title, expected[n].title);
        QCOMPARE(back[n].question, expected[n].question);
        QCOMPARE(back[n].note, expected[n].note);
        QCOMPARE(back[n].questionLook, expected[n].questionLook);
        QCOMPARE(back[n].noteLook, expected[n].noteLook);
    }
}

void TestExport::htmlKeepsWhatAReaderWouldFold_data()
{
    QTest::addColumn<QString>("text");
    QTest::addRow("one paragraph") << QStringLiteral("just words");
    QTest::addRow("spaces at the ends and doubled") << QStringLiteral("  two  spaces ");
    QTest::addRow("tabs") << QStringLiteral("\tcolumn\tcolumn\t");
    QTest::addRow("empty paragraphs first, between and last") << QStringLiteral("\nfirst\n\n\nlast\n");
    QTest::addRow("only empty paragraphs") << QStringLiteral("\n");
    QTest::addRow("markup characters") << QStringLiteral("<b>a</b> & \"b\" &amp; 'c' >");
    QTest::addRow("line breaks in a paragraph") << QStringLiteral("up\u2028 down\u2028\u2028");
}

// The import's HTML reader, Qt's, folds white space as browsers do.
void TestExport::htmlKeepsWhatAReaderWouldFold()
{
    QFETCH(QString, text);
    AppFolderFixture folder;
    const std::unique_ptr<QTextDocument> document = PlainTextToRichText(text);
    // The text holds no pictures, so the media folder is never used.
    ExportPictures pictures(folder.path() + QStringLiteral("/media"), QString());
    const QString html = HtmlOfBlocks(*document, 0, document->blockCount(), pictures);
    // A raw newline, tab or carriage return would be folded by the HTML reader, so the exporter
    // must write them some other way.
    QVERIFY2(!html.contains(u'\n') && !html.contains(u'\t') && !html.contains(u'\r'), qPrintable(html));
    const std::unique_ptr<QTextDocument> back = HtmlToRichText(html);
    // Equal block counts show that empty paragraphs survive: "\n" is two empty blocks, and
    // "\nfirst\n\n\nlast\n" is six.
    QCOMPARE(back->blockCount(), document->blockCount());
    QCOMPARE(back->toPlainText(), document->toPlainText());
}

void TestExport::htmlPicturesGoToTheMediaFolder()
{
    AppFolderFixture folder;
    const Categories categories;
    const QImage red = picture(Qt::red);
    addPictureNote(Words, QStringLiteral("red"), red);
    addPictureNote(Words, QStringLiteral("red again"), red);
    addPictureNote(Words, QStringLiteral("blue"), picture(Qt::blue));
    addNote(Words, QString(), QStringLiteral("no picture"));

    const QString tsv = folder.path() + QStringLiteral("/my notes.tsv");
    ExportNotes(categories.tree, Words, {ExportLayout::TabSeparated, true}, tsv);
    // The media folder is named after the export file's base name plus "_media".
    const QString media = folder.path() + QStringLiteral("/my notes_media");
    const QStringList files = filesIn(media);
    // Two files for three pictures: the two identical red pictures share one file.
    QCOMPARE(files.size(), 2);
    for (const QString &file : files) {
        QVERIFY(file.endsWith(QLatin1String(".png")));
        const QImage read(QDir(media).filePath(file));
        QVERIFY(read.size() == red.size());
    }
    // The red picture twice, the blue one once, each by its path from the export file.
    const QByteArray text = ReadWholeFile(tsv);
    QList<qsizetype> references;
    for (const QString &file : files)
        references << text.count("<img src=\"\"my%20notes_media/" + file.toUtf8() + "\"\"");
    std::sort(references.begin(), references.end());
    // Sorted counts, so the check does not depend on which file name belongs to which colour.
    QCOMPARE(references, (QList<qsizetype> {1, 2}));

    // Flashcard programs find pictures by name in their own media folder.
    const QString cards = folder.path() + QStringLiteral("/cards.txt");
    ExportNotes(categories.tree, Words, {ExportLayout::Flashcards, true}, cards);
    // The flashcard export writes the same file names, but references them by bare name.
    QCOMPARE(filesIn(folder.path() + QStringLiteral("/cards_media")), files);
    const QByteArray cardText = ReadWholeFile(cards);
    for (const QString &file : files)
        QVERIFY(cardText.contains("<img src=\"\"" + file.toUtf8() + "\"\""));

    // Plain text has no pictures to write.
    const QString plain = folder.path() + QStringLiteral("/plain.tsv");
    ExportNotes(categories.tree, Words, {ExportLayout::TabSeparated, false}, plain);
    QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/plain_media")));
}

void TestExport::cancelledOrFailedExportLeavesNothing()
{
    AppFolderFixture folder;
    const Categories categories;
    addPictureNote(Words, QStringLiteral("red"), picture(Qt::red));
    addPictureNote(Words, QStringLiteral("blue"), picture(Qt::blue));
    const QString fileName = folder.path() + QStringLiteral("/notes.tsv");
    const QString media = folder.path() + QStringLiteral("/notes_media");
    // The earlier contents must survive a cancelled export.
    writeFile(fileName, "an earlier export");

    int calls = 0;
    const ExportReport cancelled = ExportNotes(categories.tree, Words, {ExportLayout::TabSeparated, true}, fileName,
                                               [&](double done) { return ++calls < 2 && done < 1; });
    QVERIFY(cancelled.cancelled);
    QCOMPARE(readFile(fileName), QByteArray("an earlier export"));
    QVERIFY(!QFileInfo::exists(media));
    // Nothing else is left in the folder, neither the media folder nor any other file.
    QCOMPARE(filesIn(folder.path()), QStringList {QStringLiteral("notes.tsv")});

    const QString nowhere = folder.path() + QStringLiteral("/missing/notes.tsv");
    try {
        // The export into a folder that does not exist throws AppError, whose message names the
        // path in native or in given form.
        ExportNotes(categories.tree, Words, {ExportLayout::TabSeparated, true}, nowhere);
        QFAIL("an export into a missing folder went through");
    } catch (const AppError &e) {
        QVERIFY2(e.message().contains(QDir::toNativeSeparators(nowhere)) || e.message().contains(nowhere),
                 qPrintable(e.message()));
    }
    // The failed export must not create the missing folder.
    QVERIFY(!QFileInfo::exists(folder.path() + QStringLiteral("/missing")));
}

void TestExport::allTakesEveryLiveCategory()
{
    AppFolderFixture folder;
    const Categories categories;
    addNote(Words, QString(), QStringLiteral("word"));
    addNote(QString(), QString(), QStringLiteral("no category"));
    addNote(TrashCategoryId, QString(), QStringLiteral("in the Trash"));
    addNote(Trashed, QString(), QStringLiteral("of a trashed category"));
    addNote(Other, QString(), QStringLiteral("other"));
    addNote(Words, QString(), QStringLiteral("another word"));

    const QString fileName = folder.path() + QStringLiteral("/all.tsv");
    // An empty category id exports every live category: both Words notes, the one without a
    // category and Other, four in all; Trash and the trashed category are left out.
    QCOMPARE(ExportNotes(categories.tree, QString(), {}, fileName).written, 4);
    DelimitedReadSettings settings;
    settings.delimiter = u'\t';
    const DelimitedTable table = ReadDelimitedText(ReadWholeFile(fileName), settings);
    QStringList rows;
    for (qsizetype r = 0; r < table.rowCount(); ++r)
        rows << table.value(r, 1) + u'|' + table.value(r, 2);
    QCOMPARE(rows,
             (QStringList {QStringLiteral("word|Word lists"), QStringLiteral("no category|"),
                           QStringLiteral("other|Other"), QStringLiteral("another word|Word lists")}));

    // A tag is one word.
    const QString cards = folder.path() + QStringLiteral("/cards.txt");
    ExportNotes(categories.tree, Words, {ExportLayout::Flashcards, true}, cards);
    // Spaces in a category name become underscores in the tag, and a note without a question has
    // an empty front.
    QVERIFY(ReadWholeFile(cards).endsWith("\tword\tWord_lists\n\tanother word\tWord_lists\n"));
}

void TestExport::dialogRunsTheExport_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QByteArray>("holds");
    // Two notes of Words go out, one of them without content; the note of Other does not, and %1
    // is filled with the path.
    const QString done = QStringLiteral("Exported 2 notes to %1.\n"
                                        "1 note had no readable content file: its title went out as its note text.");
    QTest::addRow("tab-separated") << "rbTabSeparated" << false << "out.tsv" << done
                                   << QByteArray("Question\tNote\tCategory\nquestion\ta & b\tWord lists\n");
    QTest::addRow("tab-separated HTML") << "rbTabSeparated" << true << "out.tsv" << done
                                        << QByteArray("\nquestion\ta &amp; b\tWord lists\n");
    // A flashcard file declares its HTML fields in a "#html:true" line.
    QTest::addRow("flashcards") << "rbFlashcards" << true << "out.txt" << done << QByteArray("#html:true\n");
    QTest::addRow("Q:/A:") << "rbQuestionAnswer" << true << "out.txt" << done
                           << QByteArray("\xEF\xBB\xBFQ: question\r\nA: a &amp; b\r\nI: ");
    // An empty file name cancels the save dialog: no file and no message box.
    QTest::addRow("save dialog cancelled") << "rbTabSeparated" << false << ""
                                           << "" << QByteArray();
    // Only the start of the failure message is compared, since the rest holds the path.
    QTest::addRow("folder missing") << "rbTabSeparated" << false << "missing/out.tsv"
                                    << "Could not write the file" << QByteArray();
}

void TestExport::dialogRunsTheExport()
{
    QFETCH(QString, button);
    QFETCH(bool, html);
    QFETCH(QString, fileName);
    QFETCH(QString, message);
    QFETCH(QByteArray, holds);
    AppFolderFixture folder;
    Categories categories;
    addNote(Words, QStringLiteral("question"), QStringLiteral("a & b"));
    const Bookmark lost = addNote(Words, QString(), QStringLiteral("lost"));
    QVERIFY(QFile::remove(Items().ContentFileName(lost)));
    addNote(Other, QString(), QStringLiteral("not this one"));
    // The selected category decides what the dialog exports.
    SelectCategory(categories.tree, Words);

    QString category;
    bool htmlOnlyForTabs = false;
    // Instead of showing the dialog, the runner picks the layout, notes whether the HTML check box
    // is enabled only for tab-separated, sets it and accepts.
    SetDialogRunner([&](QDialog &d) {
        auto &dialog = static_cast<ExportDialog &>(d);
        category = dialog.lbCategory->text();
        dialog.findChild<QRadioButton *>(button)->setChecked(true);
        htmlOnlyForTabs = dialog.cbFieldsHtml->isEnabled() == (button == QLatin1String("rbTabSeparated"));
        dialog.cbFieldsHtml->setChecked(html);
        return int(QDialog::Accepted);
    });
    // An empty path makes the save chooser answer as if cancelled.
    const QString path = fileName.isEmpty() ? QString() : QDir(folder.path()).filePath(fileName);
    const SaveChooser chooser(path);
    // The dialog reports success just when a file was written.
    QCOMPARE(RunExportDialog(categories.tree), !holds.isEmpty());
    QCOMPARE(category, QStringLiteral("Notes of: Word lists"));
    QVERIFY(htmlOnlyForTabs);
    // The suggested name is the category's name, with .tsv for tab-separated and .txt for the
    // other layouts.
    QCOMPARE(QFileInfo(chooser.suggested).fileName(),
             QStringLiteral("Word lists") + (fileName.endsWith(QLatin1String(".txt")) ? ".txt" : ".tsv"));
    QCOMPARE(QFileInfo::exists(path), !holds.isEmpty());
    if (message.isEmpty()) {
        QVERIFY(m_boxes.shown.isEmpty());
        return;
    }
    QCOMPARE(m_boxes.shown.size(), 1);
    if (holds.isEmpty()) {
        QVERIFY2(m_boxes.shown[0].startsWith(message), qPrintable(m_boxes.shown[0]));
        return;
    }
    // The message shows the path with native separators.
    QCOMPARE(m_boxes.shown[0], message.arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = ReadWholeFile(path);
    QVERIFY2(bytes.contains(holds), bytes.constData());
}

void TestExport::fileMenuOffersExportAfterImport()
{
    AppFolderFixture folder;
    // Every dialog the window might open is rejected at once.
    SetDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
    TfrmMain w;
    const QList<QAction *> file = w.findChild<QMenu *>(QStringLiteral("mnuFile"))->actions();
    auto *exportNotes = w.findChild<QAction *>(QStringLiteral("acFileExport"));
    // Export sits directly after Import in the File menu.
    QCOMPARE(file.indexOf(exportNotes), file.indexOf(w.findChild<QAction *>(QStringLiteral("acFileImport"))) + 1);
    QVERIFY(exportNotes->isEnabled());
    SelectCategory(w.categories(), TrashCategoryId);
    // Actions are refreshed only by UpdateActions, so it runs after the selection changes; with
    // the Trash selected, export is off.
    w.UpdateActions();
    QVERIFY(!exportNotes->isEnabled());
}

// QTEST_MAIN builds the test program's main, and the moc include is needed because the Q_OBJECT
// class is declared in this .cpp file.
QTEST_MAIN(TestExport)
#include "test_export.moc"
