/*
 * Drives the note editor's formatting commands against small documents and checks the result
 * through the text description that describe() gives. These commands cover lists, indents,
 * alignment, character colours, links, tables and pictures. Each row of the command test builds
 * the same three-paragraph document, applies its command to a fixed selection and looks for one
 * expected description line. It then writes the document with WriteRtf, reads it into a fresh
 * hidden editor with ReadRtf and requires an identical description. The other tests walk longer
 * runs of list, link and table edits, and check that format changes leave an inserted picture
 * alone.
 */
#include "rich_text.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "test_rtf_support.h"
#include "text_commands.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextCursor>

#include <functional>

using namespace rtftest;

// The note editor's formatting commands: what each makes of a document, and
// that the note file keeps it.
class TestTextCommands : public QObject
{
    Q_OBJECT

private slots:
    void commandsSurviveTheNoteFile_data();
    void commandsSurviveTheNoteFile();
    void listsToggleAndChangeLevel();
    void linksComeAndGo();
    void tablesGrowAndShrink();
    void formatChangesSparePictures();
};

namespace {

using Command = std::function<void(QTextCursor &)>;

// Three paragraphs "one", "two", "three"; the command gets a cursor that
// selects from the middle of "one" to the middle of "two".
std::unique_ptr<QTextDocument> threeParagraphs()
{
    std::unique_ptr<QTextDocument> doc = CreateHiddenEditor();
    QTextCursor cursor(doc.get());
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Arial")});
    base.setFontPointSize(10);
    // The text runs "one", separator, "two", separator, "three" at positions 0–2, 3, 4–6, 7 and
    // 8–12, each run in the same Arial 10 format that baseStyle() builds.
    cursor.insertText(QStringLiteral("one"), base);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("two"), base);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("three"), base);
    return doc;
}

// The anchor goes at from and the position at to, so position() ends at to; with threeParagraphs,
// (2, 6) covers "e", the separator and "tw".
QTextCursor selectionOf(QTextDocument &doc, int from, int to)
{
    QTextCursor cursor(&doc);
    cursor.setPosition(from);
    cursor.setPosition(to, QTextCursor::KeepAnchor);
    return cursor;
}

// Makes one round trip through the note file: the text WriteRtf makes from doc is read into a new
// hidden editor, which the caller owns.
std::unique_ptr<QTextDocument> throughRtf(const QTextDocument &doc)
{
    std::unique_ptr<QTextDocument> back = CreateHiddenEditor();
    ReadRtf(*back, WriteRtf(doc));
    return back;
}

// The format threeParagraphs gives its text, used as the target that ClearCharFormat resets a
// selection to.
QTextCharFormat baseStyle()
{
    QTextCharFormat base;
    base.setFontFamilies({QStringLiteral("Arial")});
    base.setFontPointSize(10);
    return base;
}

} // namespace

void TestTextCommands::commandsSurviveTheNoteFile_data()
{
    QTest::addColumn<Command>("command");
    QTest::addColumn<QString>("expected"); // a line the description must hold

    // Wraps an edit of a QTextCharFormat in a command that applies it across the cursor's
    // selection through ChangeSelectionFormat.
    auto change = [](std::function<void(QTextCharFormat &)> f) {
        return Command([f](QTextCursor &c) { ChangeSelectionFormat(c, f); });
    };
    QTest::addRow("bulleted list") << Command([](QTextCursor &c) { ToggleList(c, ListKind::Bulleted); })
                                   << QStringLiteral("P list:disc/1");
    QTest::addRow("numbered list") << Command([](QTextCursor &c) { ToggleList(c, ListKind::Numbered); })
                                   << QStringLiteral("P list:decimal/1");
    // Both selected paragraphs are numbered, then the second moves one level down, which the
    // description shows as list:a/2.
    QTest::addRow("second level") << Command([](QTextCursor &c) {
        ToggleList(c, ListKind::Numbered);
        QTextCursor second(c.document()->findBlockByNumber(1));
        ChangeLevel(second, 1);
    }) << QStringLiteral("P list:a/2");
    // With no list, a level change indents the paragraphs instead, and one level gives a left
    // margin of 40.
    QTest::addRow("indented paragraph") << Command([](QTextCursor &c) { ChangeLevel(c, 1); })
                                        << QStringLiteral("P left=40.0");
    QTest::addRow("centred") << Command([](QTextCursor &c) { SetAlignment(c, Qt::AlignHCenter); })
                             << QStringLiteral("P centre");
    QTest::addRow("right") << Command([](QTextCursor &c) { SetAlignment(c, Qt::AlignRight); })
                           << QStringLiteral("P right");
    QTest::addRow("justified") << Command([](QTextCursor &c) { SetAlignment(c, Qt::AlignJustify); })
                               << QStringLiteral("P justify");
    QTest::addRow("text colour") << change([](QTextCharFormat &f) { SetTextColour(f, QColor(200, 0, 0)); })
                                 << QStringLiteral("  Arial 10 fg#c80000: e");
    QTest::addRow("highlight") << change([](QTextCharFormat &f) { SetHighlightColour(f, QColor(255, 255, 0)); })
                               << QStringLiteral("  Arial 10 bg#ffff00: e");
    // Setting and then removing the colour must leave "e" with the same format as "on", so the
    // description shows the whole word as one run again.
    QTest::addRow("automatic colour") << Command([](QTextCursor &c) {
        ChangeSelectionFormat(c, [](QTextCharFormat &f) { SetTextColour(f, QColor(200, 0, 0)); });
        ChangeSelectionFormat(c, [](QTextCharFormat &f) { SetTextColour(f, std::nullopt); });
    }) << QStringLiteral("  Arial 10: one");
    QTest::addRow("strike-through") << change([](QTextCharFormat &f) { f.setFontStrikeOut(true); })
                                    << QStringLiteral("  Arial 10 s: e");
    QTest::addRow("link") << Command([](QTextCursor &c) { SetLink(c, QStringLiteral("https://example.org/a?b=1")); })
                          << QStringLiteral("  Arial 10 u link:https://example.org/a?b=1: e");
    // Bold, 20 pt and a highlight are then reset by ClearCharFormat against baseStyle(), so the
    // selection must end in exactly the base format and join the unselected "on".
    QTest::addRow("cleared formatting") << Command([](QTextCursor &c) {
        ChangeSelectionFormat(c, [](QTextCharFormat &f) {
            f.setFontWeight(QFont::Bold);
            f.setFontPointSize(20);
            SetHighlightColour(f, QColor(255, 255, 0));
        });
        ChangeSelectionFormat(c, [](QTextCharFormat &f) { ClearCharFormat(f, baseStyle()); });
    }) << QStringLiteral("  Arial 10: one");
    // Dropping the selection puts the table at the cursor's position, 6, and "x" goes into the
    // last cell, row 1 column 2, so the round trip also carries cell text.
    QTest::addRow("table") << Command([](QTextCursor &c) {
        c.clearSelection();
        InsertTable(c, 2, 3)->cellAt(1, 2).firstCursorPosition().insertText(QStringLiteral("x"));
    }) << QStringLiteral("table 2x3 [200 200 200]");
    // EditTable acts on the table at c, so this row depends on InsertTable leaving c inside the
    // new table; 2x2 plus a row and a column gives 3x3, with widths shared out to 200 each.
    QTest::addRow("table with a row and a column added") << Command([](QTextCursor &c) {
        c.clearSelection();
        InsertTable(c, 2, 2);
        EditTable(c, TableEdit::RowBelow);
        EditTable(c, TableEdit::ColumnRight);
    }) << QStringLiteral("table 3x3 [200 200 200]");
}

void TestTextCommands::commandsSurviveTheNoteFile()
{
    QFETCH(Command, command);
    QFETCH(QString, expected);
    const std::unique_ptr<QTextDocument> doc = threeParagraphs();
    // Positions 2 to 6 run from inside "one" to inside "two", so paragraph commands reach the
    // first two paragraphs and character commands change "e" and "tw".
    QTextCursor cursor = selectionOf(*doc, 2, 6);
    command(cursor);
    const QStringList made = describe(*doc);
    // On failure the whole description is printed, so the log shows what the command did make.
    QVERIFY2(made.contains(expected), qPrintable(made.join(u'\n')));
    // The description after a write and a read must equal the one before, line for line.
    QCOMPARE(describe(*throughRtf(*doc)), made);
}

void TestTextCommands::listsToggleAndChangeLevel()
{
    const std::unique_ptr<QTextDocument> doc = threeParagraphs();
    // characterCount() also counts the final paragraph separator, so minus one is the end of
    // "three": 14 - 1 = 13.
    QTextCursor all = selectionOf(*doc, 0, doc->characterCount() - 1);
    ToggleList(all, ListKind::Bulleted);
    // All three paragraphs join a single list, reached here through the first block.
    QCOMPARE(doc->begin().textList()->count(), 3);
    QCOMPARE(ListKindAt(all), ListKind::Bulleted);

    // The middle item one level down, then back: one list of three again.
    QTextCursor middle(doc->findBlockByNumber(1));
    ChangeLevel(middle, 1);
    // A bulleted item one level down gets a list of its own in the circle style, and the top list
    // keeps the other two items.
    QCOMPARE(doc->findBlockByNumber(1).textList()->format().style(), QTextListFormat::ListCircle);
    QCOMPARE(doc->begin().textList()->count(), 2);
    ChangeLevel(middle, -1);
    QCOMPARE(doc->begin().textList()->count(), 3);

    // Numbering a bulleted item makes a list of its own; numbering the last
    // item too continues that one.
    ToggleList(middle, ListKind::Numbered);
    QTextCursor last(doc->findBlockByNumber(2));
    ToggleList(last, ListKind::Numbered);
    // Both blocks must point to the same QTextList object, not to two lists that only look alike.
    QCOMPARE(doc->findBlockByNumber(2).textList(), doc->findBlockByNumber(1).textList());
    QCOMPARE(doc->findBlockByNumber(1).textList()->count(), 2);

    // Toggling what is all bulleted makes plain paragraphs, unindented.
    QTextCursor first(doc->begin());
    ToggleList(first, ListKind::Bulleted);
    QVERIFY(!doc->begin().textList());
    QCOMPARE(doc->begin().blockFormat().indent(), 0);
    // Below the first level an item leaves its list.
    ChangeLevel(last, -1);
    // The last item, numbered at the first level, leaves its list rather than going to level zero.
    QVERIFY(!doc->findBlockByNumber(2).textList());
    // The mix of plain, bulleted and numbered paragraphs must come back unchanged from the note
    // file.
    QCOMPARE(describe(*throughRtf(*doc)), describe(*doc));

    // A plain paragraph is never indented below none.
    ChangeLevel(first, -1);
    QCOMPARE(doc->begin().blockFormat().leftMargin(), 0.0);
}

void TestTextCommands::linksComeAndGo()
{
    const std::unique_ptr<QTextDocument> doc = threeParagraphs();
    QTextCursor word = selectionOf(*doc, 4, 7);
    // An address made only of spaces is refused, and SetLink reports this by returning false.
    QVERIFY(!SetLink(word, QStringLiteral("  ")));
    // Spaces around the address are trimmed, as LinkAt shows below, and the link covers "two" at
    // positions 4 to 6.
    QVERIFY(SetLink(word, QStringLiteral(" https://example.org ")));
    QTextCursor caret(doc.get());
    caret.setPosition(5);
    QCOMPARE(LinkAt(caret), QStringLiteral("https://example.org"));
    // A new address for the link at the caret changes the whole link.
    QVERIFY(SetLink(caret, QStringLiteral("https://example.com")));
    QVERIFY(describe(*doc).contains(QStringLiteral("  Arial 10 u link:https://example.com: two")));
    caret.setPosition(6);
    // With the caret inside the link and no selection, RemoveLink takes the link off the whole
    // word, leaving it in the plain base format.
    RemoveLink(caret);
    QCOMPARE(describe(*doc).at(3), QStringLiteral("  Arial 10: two"));
    // No selection and no link: the address goes in as its own link.
    caret.setPosition(doc->characterCount() - 1);
    // At the end of "three", with no link there, the address becomes both the link's target and
    // its visible text.
    QVERIFY(SetLink(caret, QStringLiteral("mailto:a@b.org")));
    QVERIFY(describe(*doc).contains(QStringLiteral("  Arial 10 u link:mailto:a@b.org: mailto:a@b.org")));
}

void TestTextCommands::tablesGrowAndShrink()
{
    const std::unique_ptr<QTextDocument> doc = threeParagraphs();
    QTextCursor cursor(doc.get());
    // Zero rows and 51 columns are both refused with a null table.
    QVERIFY(!InsertTable(cursor, 0, 2));
    QVERIFY(!InsertTable(cursor, 2, 51));
    QTextTable *table = InsertTable(cursor, 2, 2);
    QVERIFY(table);
    // ColumnLeft needs the cursor inside the table, so InsertTable must leave it there; 2 columns
    // become 3.
    QVERIFY(EditTable(cursor, TableEdit::ColumnLeft));
    QCOMPARE(table->columns(), 3);
    QVERIFY(EditTable(cursor, TableEdit::RowAbove));
    QVERIFY(EditTable(cursor, TableEdit::RemoveRow));
    QVERIFY(EditTable(cursor, TableEdit::RemoveColumn));
    QCOMPARE(table->rows(), 2);
    QCOMPARE(table->columns(), 2);
    // After the removals the widths are shared out again, two columns at 300 each where three got
    // 200.
    QCOMPARE(tableOf(*table), QStringLiteral("table 2x2 [300 300]"));
    // Removing the last two rows takes the whole table away, so the cursor is no longer in a table
    // and further table edits fail.
    EditTable(cursor, TableEdit::RemoveRow);
    EditTable(cursor, TableEdit::RemoveRow);
    QVERIFY(!cursor.currentTable());
    QVERIFY(!EditTable(cursor, TableEdit::RowBelow));
    // The table's removal must keep all of the paragraphs' text; line breaks are dropped before
    // comparing, so only the characters count.
    QCOMPARE(plainText(*doc).remove(u'\n'), QStringLiteral("onetwothree"));
}

void TestTextCommands::formatChangesSparePictures()
{
    const std::unique_ptr<QTextDocument> doc = threeParagraphs();
    QTextCursor cursor(doc.get());
    cursor.setPosition(1);
    // The picture goes in after "o", at position 1, inside the first paragraph's text.
    InsertPicture(cursor, testImage(8, 6, Qt::blue));
    // The picture's description line, taken before any format change so it can be compared at the
    // end.
    const QString picture = describe(*doc).at(2);
    QTextCursor all = selectionOf(*doc, 0, doc->characterCount() - 1);
    // Clearing, colouring and linking all run over a selection that includes the picture, and its
    // description must come through all three unchanged.
    ChangeSelectionFormat(all, [](QTextCharFormat &f) { ClearCharFormat(f, baseStyle()); });
    ChangeSelectionFormat(all, [](QTextCharFormat &f) { SetTextColour(f, QColor(Qt::red)); });
    QVERIFY(SetLink(all, QStringLiteral("https://example.org")));
    QCOMPARE(describe(*doc).at(2), picture);
}

QTEST_MAIN(TestTextCommands)
#include "test_text_commands.moc"
