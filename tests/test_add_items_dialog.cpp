#include "add_items_dialog.h"
#include "app_error.h"
#include "application.h"
#include "categories.h"
#include "dark_palette.h"
#include "html_text.h"
#include "combo_utils.h"
#include "due_groups.h"
#include "main_window.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "notes_on_disk.h"
#include "options.h"
#include "paths.h"
#include "rtf_picture.h"
#include "rtf_reader.h"
#include "rtf_writer.h"
#include "shown_note.h"
#include "test_notes_list_fixture.h"
#include "translate.h"
#include "window_files_fixture.h"

#include <QAction>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextBrowser>
#include <QTextBlock>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextList>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QUrl>
#include <QWidgetAction>

#include <functional>

class TestAddItemsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init() { StartWindowTest(); }
    void cleanup()
    {
        SetDialogRunner({});
        SetPictureFileChooser({});
    }

    void commandsSitWhereTheWindowPlacesThem();
    void addsThenCloseStoreRefreshAndWrite_data();
    void addsThenCloseStoreRefreshAndWrite();
    void addsThenEscOrCloseBoxStoreAndWrite_data();
    void addsThenEscOrCloseBoxStoreAndWrite();
    void validationAndWhatIsStored_data();
    void validationAndWhatIsStored();
    void editCancelLeavesTheNoteAsItWas_data();
    void editCancelLeavesTheNoteAsItWas();
    void editOkWritesTheNoteBack();
    void editOkKeepsAnAnswerThatStartsWithAList();
    void editingALargeNoteEditsAllOfIt();
    void pasteKeepsTheShapeOfWhatIsOffered_data();
    void pasteKeepsTheShapeOfWhatIsOffered();
    void pasteAsPlainTextTakesTheNoteStyle();
    void dropsFilesAndTellsOfPicturesLeftOut();
    void newTextTakesTheOptionFontsAndTheFontBoxes();
    void insertedPictureKeepsItsBytes();
    void layoutFollowsTheWindowAndThePane();
    void tabMovesBetweenFields_data();
    void tabMovesBetweenFields();
    void toolbarShowsEveryCommand_data();
    void toolbarShowsEveryCommand();
    void toolbarPicturesDraw();
    void formatCommandsFollowTheCaretAndReachTheNote();
};

namespace {

const QString IdA = QStringLiteral("aaaaaaaaaa");
const QString IdB = QStringLiteral("bbbbbbbbbb");

// Categories "a" and "b" under All, the clock on Wednesday, the
// getting-started dialog already seen; notes are added by each test.
struct Files : WindowFiles
{
    Files() : WindowFiles({{QStringLiteral("a"), IdA}, {QStringLiteral("b"), IdB}}, true) { }
};

using Play = std::function<void(TAddItemsDialog &)>;

// Runs the command; the note editor it opens is shown and played by the
// test, and ends with the result the play left it with.
void runEditor(const TfrmMain &w, const char *command, const Play &play)
{
    bool played = false;
    SetDialogRunner([&](QDialog &d) {
        auto *dialog = qobject_cast<TAddItemsDialog *>(&d);
        if (!dialog)
            return int(QDialog::Rejected);
        played = true;
        dialog->show();
        if (!QTest::qWaitForWindowExposed(dialog))
            qWarning("the note editor was not shown");
        play(*dialog);
        return dialog->result();
    });
    action(w, command)->trigger();
    SetDialogRunner({});
    QVERIFY2(played, "the note editor did not open");
}

void type(QTextEdit *editor, const QString &text)
{
    editor->setFocus();
    QTest::keyClicks(editor, text);
}

void showQuestion(TAddItemsDialog &d, bool shown)
{
    if (d.QuestionShown() != shown)
        QTest::mouseClick(d.lbQuestion, Qt::LeftButton);
    QCOMPARE(d.rveQuestion->isVisible(), shown);
}

QStringList storedTitles()
{
    QStringList out;
    for (const Bookmark b : Items().Table())
        out << Items().GetTitle(b);
    return out;
}

QStringList listedTitles(const TNotesList &list)
{
    QStringList out;
    for (int g = 0; g < list.rowCount(); ++g) {
        const QModelIndex group = list.index(g, 0);
        for (int r = 0; r < list.rowCount(group); ++r)
            out << list.index(r, 0, group).data().toString();
    }
    return out;
}

// The question and note parts of a stored note's file.
struct Parts
{
    QByteArray note;
    QByteArray question;
};

Parts partsOf(Bookmark b)
{
    Parts p;
    SplitQuestionAndNote(Items().ContentFileName(b), p.note, p.question);
    return p;
}

QString plainTextOf(const QByteArray &rtf)
{
    QTextDocument document;
    ReadRtf(document, rtf);
    return document.toPlainText();
}

Bookmark firstNote()
{
    return *Items().Table().begin();
}

// Every text run of the document, in order.
QList<QTextCharFormat> runFormats(const QTextDocument &document)
{
    QList<QTextCharFormat> out;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it)
            out << it.fragment().charFormat();
    }
    return out;
}

int pictureCount(const QTextDocument &document)
{
    int n = 0;
    for (const QTextCharFormat &f : runFormats(document))
        n += f.isImageFormat();
    return n;
}

QByteArray pngOf(const QImage &image)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

QImage testImage()
{
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(QColor(10, 120, 200));
    return image;
}

// The smallest header of an enhanced metafile: its frame 0..2000 by 0..1000
// hundredths of a millimetre, and the signature.
QByteArray emfHeader()
{
    QByteArray emf(88, '\0');
    auto put = [&emf](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            emf[at + i] = char(v >> (8 * i));
    };
    put(0, 1);
    put(4, 88);
    put(32, 2000);
    put(36, 1000);
    put(40, 0x464D4520);
    return emf;
}

// The widget, or the part of it, that has the keyboard.
bool hasFocus(const QWidget *widget)
{
    const QWidget *focused = QApplication::focusWidget();
    return focused && (focused == widget || widget->isAncestorOf(focused));
}

enum class Ending { CancelButton, AddAndClose, EscInNote, EscInQuestion, CloseBox, EscInCategoryBox };

} // namespace

void TestAddItemsDialog::commandsSitWhereTheWindowPlacesThem()
{
    Files files;
    addNote(IdA, QStringLiteral("one"), 0);
    Items().Save();
    TfrmMain w;
    w.show();
    auto names = [](const QList<QAction *> &actions, int n) {
        QStringList out;
        for (QAction *a : actions.mid(0, n))
            out << a->objectName();
        return out;
    };
    const QStringList first3 = {QStringLiteral("acNoteNew"), QStringLiteral("acNoteEdit"),
                                QStringLiteral("acNoteDelete")};
    QCOMPARE(names(w.findChild<QMenu *>(QStringLiteral("mnuNotes"))->actions(), 3), first3);
    QCOMPARE(names(w.findChild<QMenu *>(QStringLiteral("pmItems"))->actions(), 3), first3);
    const QList<QAction *> bar = w.findChild<QToolBar *>(QStringLiteral("tbMain"))->actions();
    QCOMPARE(bar.indexOf(action(w, "acNoteNew")), bar.indexOf(action(w, "acCategoryAdd")) + 1);
    QCOMPARE(action(w, "acNoteNew")->text(), QStringLiteral("&Add Note..."));
    QCOMPARE(action(w, "acNoteNew")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_N));

    // Edit wants one note; adding is off in the Trash only.
    QVERIFY(action(w, "acNoteNew")->isEnabled());
    QVERIFY(!action(w, "acNoteEdit")->isEnabled());
    SelectNoteById(w.notesList(), Items().GetUniqueId(firstNote()));
    QVERIFY(action(w, "acNoteEdit")->isEnabled());
    SelectCategory(w.categories(), TrashCategoryId);
    QVERIFY(!action(w, "acNoteNew")->isEnabled());
    QVERIFY(!action(w, "acNoteEdit")->isEnabled());

    // Ctrl+N opens the editor in add mode, on the focused category.
    SelectCategory(w.categories(), IdB);
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    QString caption;
    QString category;
    bool opened = false;
    bool addMode = false;
    SetDialogRunner([&](QDialog &d) {
        auto *dialog = qobject_cast<TAddItemsDialog *>(&d);
        opened = dialog != nullptr;
        if (dialog) {
            caption = dialog->windowTitle();
            category = dialog->CategoryId();
            addMode = dialog->btnAdd->isVisibleTo(dialog) && !dialog->btnOK->isVisibleTo(dialog);
        }
        return int(QDialog::Rejected);
    });
    QTest::keyClick(w.notesView(), Qt::Key_N, Qt::ControlModifier);
    QVERIFY(opened);
    QVERIFY(addMode);
    QCOMPARE(caption, QStringLiteral("Add Note"));
    QCOMPARE(category, IdB);
}

void TestAddItemsDialog::addsThenCloseStoreRefreshAndWrite_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addRow("three Adds, then Close") << Ending::CancelButton;
    QTest::addRow("two Adds, then Add & Close") << Ending::AddAndClose;
    QTest::addRow("three Adds, then Esc outside the editors") << Ending::EscInCategoryBox;
}

void TestAddItemsDialog::addsThenCloseStoreRefreshAndWrite()
{
    QFETCH(Ending, ending);
    Files files;
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    QCOMPARE(w.notesList().rowCount(), 0);

    runEditor(w, "acNoteNew", [&](TAddItemsDialog &d) {
        QCOMPARE(d.CategoryId(), IdA);
        QVERIFY(!d.QuestionShown());
        type(d.rveNote, QStringLiteral("first note"));
        d.btnAdd->click();
        QCOMPARE(d.btnCancel->text(), QStringLiteral("Close"));
        // The pane stays as the user left it; the editors start empty again.
        showQuestion(d, true);
        type(d.rveQuestion, QStringLiteral("second question"));
        type(d.rveNote, QStringLiteral("second answer"));
        d.btnAdd->click();
        QVERIFY(d.QuestionShown());
        QVERIFY(d.rveQuestion->document()->isEmpty() && d.rveNote->document()->isEmpty());
        type(d.rveNote, QStringLiteral("third"));
        if (ending == Ending::AddAndClose) {
            d.btnAddAndClose->click();
            return;
        }
        d.btnAdd->click();
        if (ending == Ending::CancelButton)
            d.btnCancel->click();
        else
            QTest::keyClick(d.cmbCategories, Qt::Key_Escape);
    });

    const QStringList titles = {QStringLiteral("first note"), QStringLiteral("second question"),
                                QStringLiteral("third")};
    QCOMPARE(storedTitles(), titles);
    for (const Bookmark b : Items().Table())
        QCOMPARE(Items().GetCategoryId(b), IdA);
    QList<Bookmark> notes;
    for (const Bookmark b : Items().Table())
        notes << b;
    const Bookmark second = notes.at(1);
    QCOMPARE(plainTextOf(partsOf(second).question), QStringLiteral("second question"));
    QCOMPARE(plainTextOf(partsOf(second).note), QStringLiteral("second answer"));
    // On OK: the list shows them, the table is written, the pane's state kept.
    QCOMPARE(listedTitles(w.notesList()), titles);
    const QByteArray table = NotesOnDisk();
    for (const QString &title : titles)
        QVERIFY2(table.contains(title.toUtf8()), qPrintable(title));
    QVERIFY(Options().ShowQuestion);
    // The placement is stored by Add & Close only.
    QCOMPARE(readFile(GetOptionsFileName()).contains("[AddItemsDialog]"), ending == Ending::AddAndClose);
}

void TestAddItemsDialog::addsThenEscOrCloseBoxStoreAndWrite_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addRow("Esc in the note editor") << Ending::EscInNote;
    QTest::addRow("Esc in the question editor") << Ending::EscInQuestion;
    QTest::addRow("close box") << Ending::CloseBox;
}

void TestAddItemsDialog::addsThenEscOrCloseBoxStoreAndWrite()
{
    QFETCH(Ending, ending);
    Files files;
    addNote(IdA, QStringLiteral("older"), 0);
    Items().Save();
    const QByteArray tableBefore = NotesOnDisk();
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);

    runEditor(w, "acNoteNew", [&](TAddItemsDialog &d) {
        showQuestion(d, true);
        for (const QString &text : {QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")}) {
            type(d.rveNote, text);
            d.btnAdd->click();
        }
        type(d.rveNote, QStringLiteral("never stored"));
        if (ending == Ending::CloseBox)
            d.close();
        else
            QTest::keyClick(ending == Ending::EscInNote ? d.rveNote : d.rveQuestion, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
    });

    // However the editor closed, every stored note is listed and on disk.
    const QStringList all = {QStringLiteral("older"), QStringLiteral("one"), QStringLiteral("two"),
                             QStringLiteral("three")};
    QCOMPARE(storedTitles(), all);
    for (const Bookmark b : Items().Table())
        QVERIFY(QFile::exists(Items().ContentFileName(b)));
    const QStringList listed = listedTitles(w.notesList());
    QCOMPARE(QSet<QString>(listed.begin(), listed.end()), QSet<QString>(all.begin(), all.end()));
    const QByteArray table = NotesOnDisk();
    QVERIFY(table != tableBefore);
    for (const QString &title : all)
        QVERIFY2(table.contains("Title=\"" + title.toUtf8() + '"'), qPrintable(title));
    QVERIFY(!table.contains("never stored"));
    QVERIFY(!Options().ShowQuestion);
    QVERIFY(!readFile(GetOptionsFileName()).contains("[AddItemsDialog]"));
}

void TestAddItemsDialog::validationAndWhatIsStored_data()
{
    QTest::addColumn<bool>("paneShown");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("foldAgain");
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("title"); // empty: nothing stored
    QTest::addColumn<QString>("storedQuestion");

    QTest::addRow("question, empty note") << true << "what?" << false << ""
                                          << ""
                                          << "";
    QTest::addRow("empty note and question") << false << "" << false << ""
                                             << ""
                                             << "";
    QTest::addRow("a single space") << false << "" << false << " "
                                    << " "
                                    << "";
    QTest::addRow("question and note") << true << "what?" << false << "that"
                                       << "what?"
                                       << "what?";
    QTest::addRow("pane shown, question empty") << true << "" << false << "that"
                                                << "that"
                                                << "";
    QTest::addRow("pane folded over a question") << true << "what?" << true << "that"
                                                 << "that"
                                                 << "";
}

void TestAddItemsDialog::validationAndWhatIsStored()
{
    QFETCH(bool, paneShown);
    QFETCH(QString, question);
    QFETCH(bool, foldAgain);
    QFETCH(QString, note);
    QFETCH(QString, title);
    QFETCH(QString, storedQuestion);
    Files files;
    TfrmMain w;
    w.show();

    runEditor(w, "acNoteNew", [&](TAddItemsDialog &d) {
        showQuestion(d, paneShown);
        type(d.rveQuestion, question);
        if (foldAgain)
            showQuestion(d, false);
        type(d.rveNote, note);
        d.btnAddAndClose->click();
        if (title.isEmpty()) {
            // Warned, still open, nothing stored.
            QCOMPARE(files.boxes.warnings,
                     QStringList {QStringLiteral("Please write any text in the notes editor first!")});
            QVERIFY(d.isVisible());
            QCOMPARE(Items().Table().count(), 0);
            d.btnCancel->click();
        }
    });

    if (title.isEmpty()) {
        QCOMPARE(Items().Table().count(), 0);
        QVERIFY(!QFile::exists(GetItemsFileName()));
        return;
    }
    QCOMPARE(files.boxes.warnings, QStringList());
    QCOMPARE(storedTitles(), QStringList {title});
    QCOMPARE(Items().GetCategoryId(firstNote()), QString());
    const Parts parts = partsOf(firstNote());
    QCOMPARE(parts.question.isEmpty(), storedQuestion.isEmpty());
    if (!storedQuestion.isEmpty())
        QCOMPARE(plainTextOf(parts.question), storedQuestion);
    QCOMPARE(plainTextOf(parts.note), note);
}

void TestAddItemsDialog::editCancelLeavesTheNoteAsItWas_data()
{
    QTest::addColumn<Ending>("ending");
    QTest::addRow("Cancel") << Ending::CancelButton;
    QTest::addRow("Esc in the note editor") << Ending::EscInNote;
    QTest::addRow("close box") << Ending::CloseBox;
}

void TestAddItemsDialog::editCancelLeavesTheNoteAsItWas()
{
    QFETCH(Ending, ending);
    Files files;
    const Bookmark b = addNote(IdA, QStringLiteral("answer"), 0, QStringLiteral("the question"));
    Items().Save();
    const QString fileName = Items().ContentFileName(b);
    const QByteArray before = readFile(fileName);
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    SelectNoteById(w.notesList(), Items().GetUniqueId(b));

    runEditor(w, "acNoteEdit", [&](TAddItemsDialog &d) {
        QCOMPARE(d.windowTitle(), QStringLiteral("Edit Note"));
        QVERIFY(d.btnOK->isVisible());
        QVERIFY(!d.btnAdd->isVisible() && !d.btnAddAndClose->isVisible());
        QVERIFY(d.QuestionShown());
        QCOMPARE(d.rveQuestion->toPlainText(), QStringLiteral("the question"));
        QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("answer note"));
        QCOMPARE(d.CategoryId(), IdA);
        type(d.rveNote, QStringLiteral("changed "));
        d.cmbCategories->setCurrentIndex(FindComboItemByData(d.cmbCategories, IdB));
        if (ending == Ending::CancelButton)
            d.btnCancel->click();
        else if (ending == Ending::CloseBox)
            d.close();
        else
            QTest::keyClick(d.rveNote, Qt::Key_Escape);
    });

    QCOMPARE(readFile(fileName), before);
    QCOMPARE(Items().GetTitle(b), QStringLiteral("answer"));
    QCOMPARE(Items().GetCategoryId(b), IdA);
    QCOMPARE(listedTitles(w.notesList()), QStringList {QStringLiteral("answer")});
}

void TestAddItemsDialog::editOkKeepsAnAnswerThatStartsWithAList()
{
    // As an import of "Bulleted<TAB><ul><li>apple</li><li>pear</li></ul>" stores it.
    Files files;
    const QByteArray content =
        JoinQuestionAndNote(*PlainTextToRichText(QStringLiteral("Bulleted")),
                            *HtmlToRichText(QStringLiteral("<ul><li>apple</li><li>pear</li></ul>")));
    const Bookmark b = Items().AddItem(IdA, QStringLiteral("Bulleted"), content);
    Items().Save();
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    SelectNoteById(w.notesList(), Items().GetUniqueId(b));

    runEditor(w, "acNoteEdit", [&](TAddItemsDialog &d) { d.btnOK->click(); });
    const Parts parts = partsOf(b);
    QCOMPARE(plainTextOf(parts.question), QStringLiteral("Bulleted"));
    QTextDocument note;
    ReadRtf(note, parts.note);
    QCOMPARE(note.blockCount(), 2);
    const QTextList *list = note.begin().textList();
    QVERIFY(list);
    QCOMPARE(list->count(), 2);
    QCOMPARE(list->format().style(), QTextListFormat::ListDisc);
    QCOMPARE(note.begin().text(), QStringLiteral("apple"));
}

// The pane shows the first part of a note too large to show at once; the
// editor takes the whole from its file, and writes the whole back.
void TestAddItemsDialog::editingALargeNoteEditsAllOfIt()
{
    Files files;
    SetWholeNoteBytesForTesting(4000);
    const auto reset = qScopeGuard([] { SetWholeNoteBytesForTesting(std::nullopt); });
    QStringList lines;
    for (int i = 0; i < 200; ++i)
        lines << QStringLiteral("line %1 of the note").arg(i);
    const QString text = lines.join(u'\n');
    const Bookmark b = Items().AddItem(IdA, QStringLiteral("large"), WriteRtf(*PlainTextToRichText(text)));
    Items().Save();
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    SelectNoteById(w.notesList(), Items().GetUniqueId(b));
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btnShowWholeNote"))->isVisible());
    QVERIFY(w.notePane()->toPlainText().size() < text.size());

    runEditor(w, "acNoteEdit", [&](TAddItemsDialog &d) {
        QCOMPARE(d.rveNote->toPlainText(), text);
        d.rveNote->moveCursor(QTextCursor::End);
        type(d.rveNote, QStringLiteral(" and more"));
        d.btnOK->click();
    });
    QCOMPARE(plainTextOf(partsOf(b).note), text + QStringLiteral(" and more"));
}

void TestAddItemsDialog::editOkWritesTheNoteBack()
{
    Files files;
    const Bookmark b = addNote(IdA, QStringLiteral("answer"), 0, QStringLiteral("the question"));
    const Bookmark trashed = addNote(TrashCategoryId, QStringLiteral("trashed"), 0);
    Items().Save();
    QFile::remove(Items().ContentFileName(trashed));
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    SelectNoteById(w.notesList(), Items().GetUniqueId(b));

    // Fold the question away, so the note loses it, and move it to "b".
    runEditor(w, "acNoteEdit", [&](TAddItemsDialog &d) {
        showQuestion(d, false);
        d.rveNote->moveCursor(QTextCursor::Start);
        type(d.rveNote, QStringLiteral("New "));
        d.cmbCategories->setCurrentIndex(FindComboItemByData(d.cmbCategories, IdB));
        d.btnOK->click();
    });
    QCOMPARE(Items().GetTitle(b), QStringLiteral("New answer note"));
    QCOMPARE(Items().GetCategoryId(b), IdB);
    const Parts parts = partsOf(b);
    QVERIFY(parts.question.isEmpty());
    QCOMPARE(plainTextOf(parts.note), QStringLiteral("New answer note"));
    // It left the list of "a", and the table on disk says so at once.
    QCOMPARE(listedTitles(w.notesList()), QStringList());
    QVERIFY(NotesOnDisk().contains("CategoryId=\"bbbbbbbbbb\""));
    QVERIFY(NotesOnDisk().contains("Title=\"New answer note\""));
    QVERIFY(readFile(GetOptionsFileName()).contains("[AddItemsDialog]"));
    QVERIFY(!Options().ShowQuestion);

    // A note in the Trash without its file: All offered, empty editors, and
    // OK takes it out of the Trash with a new file.
    SelectCategory(w.categories(), TrashCategoryId);
    SelectNoteById(w.notesList(), Items().GetUniqueId(trashed));
    runEditor(w, "acNoteEdit", [&](TAddItemsDialog &d) {
        QCOMPARE(d.cmbCategories->currentIndex(), 0);
        QCOMPARE(d.cmbCategories->count(), 3);
        QVERIFY(d.rveNote->document()->isEmpty());
        QVERIFY(!d.QuestionShown());
        type(d.rveNote, QStringLiteral("written again"));
        d.btnOK->click();
    });
    QCOMPARE(Items().GetCategoryId(trashed), QString());
    QCOMPARE(plainTextOf(partsOf(trashed).note), QStringLiteral("written again"));
}

void TestAddItemsDialog::pasteKeepsTheShapeOfWhatIsOffered_data()
{
    QTest::addColumn<QStringList>("formats");
    QTest::addColumn<QString>("text"); // what the note holds afterwards
    QTest::addColumn<QStringList>("runs"); // each text run: its text, size, and "b" when bold
    QTest::addColumn<int>("pictures");
    QTest::addColumn<QByteArray>("pictureTag");

    const QStringList formatted = {"Big 30", "  13", "bold 13 b", "next 13"};
    QTest::addRow("text from a word processor")
        << QStringList {"html", "text"} << "Big bold\nnext" << formatted << 0 << QByteArray();
    QTest::addRow("formatted text only") << QStringList {"html"} << "Big bold\nnext" << formatted << 0 << QByteArray();
    QTest::addRow("RTF before HTML") << QStringList {"html", "rtf", "text"} << "RTF first"
                                     << QStringList {"RTF 9 b", " first 9"} << 0 << QByteArray();
    QTest::addRow("CR LF lines") << QStringList {"crlf"} << "one\ntwo" << QStringList {"one 13", "two 13"} << 0
                                 << QByteArray();
    QTest::addRow("screenshot") << QStringList {"image"} << QString(QChar::ObjectReplacementCharacter) << QStringList()
                                << 1 << QByteArray("\\pngblip\\picw40\\pich30");
    QTest::addRow("formatted text with its picture")
        << QStringList {"image", "text", "html"} << "Big bold\nnext" << formatted << 0 << QByteArray();
    QTest::addRow("metafile") << QStringList {"emf", "text"} << QString(QChar::ObjectReplacementCharacter)
                              << QStringList() << 1 << QByteArray("\\emfblip\\picw2000\\pich1000");
}

// What a paste puts into the note keeps its shape, in the note's font where
// HTML sets none: a web page's font families never come along.
void TestAddItemsDialog::pasteKeepsTheShapeOfWhatIsOffered()
{
    QFETCH(QStringList, formats);
    QFETCH(QString, text);
    QFETCH(QStringList, runs);
    QFETCH(int, pictures);
    QFETCH(QByteArray, pictureTag);
    Files files;
    TfrmMain w;
    w.show();
    // After the window has read the options.
    Options().NoteFont = QFont(QStringLiteral("Liberation Serif"), 13);

    auto *mime = new QMimeData;
    for (const QString &format : formats) {
        if (format == QLatin1String("html"))
            mime->setHtml(QStringLiteral("<p style=\"font-family: Verdana\"><span style=\"font-size:30pt\">Big</span> "
                                         "<b>bold</b></p><p>next</p>"));
        else if (format == QLatin1String("rtf"))
            mime->setData(QStringLiteral("text/rtf"),
                          "{\\rtf1{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs18{\\b RTF} "
                          "first}");
        else if (format == QLatin1String("text"))
            mime->setText(QStringLiteral("Big bold\nnext"));
        else if (format == QLatin1String("crlf"))
            mime->setText(QStringLiteral("one\r\ntwo"));
        else if (format == QLatin1String("image"))
            mime->setImageData(testImage());
        else if (format == QLatin1String("emf"))
            mime->setData(QStringLiteral("image/x-emf"), emfHeader());
    }
    QApplication::clipboard()->setMimeData(mime);

    runEditor(w, "acNoteNew", [&](TAddItemsDialog &d) {
        QVERIFY(action(d, "acPaste")->isEnabled());
        d.rveNote->setFocus();
        QTest::keyClick(d.rveNote, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(d.rveNote->toPlainText(), text);
        QCOMPARE(pictureCount(*d.rveNote->document()), pictures);
        QStringList pasted;
        for (QTextBlock block = d.rveNote->document()->begin(); block.isValid(); block = block.next()) {
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat f = it.fragment().charFormat();
                if (f.isImageFormat())
                    continue;
                QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
                pasted << it.fragment().text() + u' ' + QString::number(f.fontPointSize())
                        + (f.fontWeight() >= QFont::DemiBold ? QStringLiteral(" b") : QString());
            }
        }
        QCOMPARE(pasted, runs);
        // One step takes the whole paste back.
        QTest::keyClick(d.rveNote, Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(d.rveNote->document()->isEmpty());
        QTest::keyClick(d.rveNote, Qt::Key_Y, Qt::ControlModifier);
        QCOMPARE(d.rveNote->toPlainText(), text);
        d.btnAddAndClose->click();
    });

    QCOMPARE(Items().Table().count(), 1);
    QTextDocument stored;
    ReadRtf(stored, partsOf(firstNote()).note);
    QCOMPARE(stored.toPlainText(), text);
    QCOMPARE(pictureCount(stored), pictures);
    if (pictures) {
        const QTextImageFormat picture = runFormats(stored).first().toImageFormat();
        QCOMPARE(picture.property(PictureProperty::Tag).toByteArray(), pictureTag);
        QCOMPARE(Items().GetTitle(firstNote()), QStringLiteral("Picture"));
    }
    QApplication::clipboard()->clear();
}

// Ctrl+Shift+V and the editor's menu take only the text, in the note's style.
void TestAddItemsDialog::pasteAsPlainTextTakesTheNoteStyle()
{
    AppFolderFixture folder;
    RecordingBoxes boxes;
    Options().NoteFont = QFont(QStringLiteral("Liberation Serif"), 13);
    TAddItemsDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));

    auto *picture = new QMimeData;
    picture->setImageData(testImage());
    QApplication::clipboard()->setMimeData(picture);
    d.rveNote->setFocus();
    QTRY_VERIFY(!action(d, "acPastePlainText")->isEnabled());
    QVERIFY(action(d, "acPaste")->isEnabled());

    auto *mime = new QMimeData;
    mime->setHtml(QStringLiteral("<h1 style=\"color:red\">Big</h1><ul><li>item</li></ul>"));
    QApplication::clipboard()->setMimeData(mime);
    QTRY_VERIFY(action(d, "acPastePlainText")->isEnabled());
    QTest::keyClick(d.rveNote, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("Big\nitem"));
    for (const QTextCharFormat &f : runFormats(*d.rveNote->document())) {
        QCOMPARE(f.fontFamilies().toStringList().value(0), QStringLiteral("Liberation Serif"));
        QCOMPARE(f.fontPointSize(), 13.0);
        QVERIFY(f.fontWeight() < QFont::DemiBold);
        QCOMPARE(f.foreground().style(), Qt::NoBrush);
    }
    QVERIFY(!d.rveNote->document()->begin().next().textList());

    // In the editor's menu, after Paste.
    const QPoint inside = d.rveNote->viewport()->rect().center();
    emit d.rveNote->customContextMenuRequested(inside);
    auto *menu = d.findChild<QMenu *>(QStringLiteral("pmEditor"));
    QTRY_VERIFY(menu->isVisible());
    const QList<QAction *> entries = menu->actions();
    QCOMPARE(entries.indexOf(action(d, "acPastePlainText")), entries.indexOf(action(d, "acPaste")) + 1);
    menu->hide();
    QApplication::clipboard()->clear();
}

// A dropped file goes in as the paste of its kind would; a web page's
// pictures on the web are left out, and the editor says so.
void TestAddItemsDialog::dropsFilesAndTellsOfPicturesLeftOut()
{
    AppFolderFixture folder;
    RecordingBoxes boxes;
    boxes.errorFails = false;
    const QString page = folder.path() + QStringLiteral("/page.html");
    writeFile(page,
              "<p><b>dropped</b> <img src=\"https://example.org/a.png\"><img src=\"https://example.org/b.png\">"
              "<img src=\"picture.png\"></p>");
    writeFile(folder.path() + QStringLiteral("/picture.png"), pngOf(testImage()));
    const QString binary = folder.path() + QStringLiteral("/data.bin");
    writeFile(binary, QByteArray("\0\1\2\3", 4));
    TAddItemsDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));

    auto drop = [&](const QString &file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at = d.rveNote->viewport()->rect().center();
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.rveNote->viewport(), &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent dropped(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(d.rveNote->viewport(), &dropped);
    };
    drop(page);
    QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("dropped ") + QChar(QChar::ObjectReplacementCharacter));
    QCOMPARE(pictureCount(*d.rveNote->document()), 1);
    QTRY_COMPARE(QToolTip::text(), QStringLiteral("2 pictures on the web were left out."));
    QCOMPARE(boxes.errors, QStringList());

    drop(binary);
    QCOMPARE(boxes.errors.size(), 1);
    QVERIFY2(boxes.errors.first().contains(QLatin1String("data.bin")), qPrintable(boxes.errors.first()));
    QCOMPARE(d.rveNote->toPlainText(), QStringLiteral("dropped ") + QChar(QChar::ObjectReplacementCharacter));
}

void TestAddItemsDialog::newTextTakesTheOptionFontsAndTheFontBoxes()
{
    AppFolderFixture folder;
    RecordingBoxes boxes;
    Options().NoteFont = QFont(QStringLiteral("Note Face"), 14);
    Options().NoteFont.setBold(true);
    Options().QuestionFont = QFont(QStringLiteral("Question Face"), 9);
    TAddItemsDialog d;
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));

    // The boxes show the caret's style from the start.
    QCOMPARE(d.cmbFont->currentText(), QStringLiteral("Note Face"));
    QCOMPARE(d.cmbFontSize->currentText(), QStringLiteral("14"));
    type(d.rveNote, QStringLiteral("abc"));
    d.SetQuestionShown(true);
    type(d.rveQuestion, QStringLiteral("q"));
    // Both fonts reach the content file, through the join as well.
    const QByteArray content = d.Content();
    QByteArray note;
    QByteArray question;
    SplitQuestionAndNote(content, note, question);
    QVERIFY2(note.contains("Note Face") && note.contains("\\fs28\\b "), note.constData());
    QVERIFY2(question.contains("Question Face") && question.contains("\\fs18 "), question.constData());
    QCOMPARE(d.cmbFont->currentText(), QStringLiteral("Question Face"));

    // Ctrl+B on the selection, then undo and redo (Ctrl+Z, Ctrl+Y).
    d.rveNote->setFocus();
    d.rveNote->selectAll();
    QTest::keyClick(d.rveNote, Qt::Key_B, Qt::ControlModifier);
    QVERIFY(runFormats(*d.rveNote->document()).first().fontWeight() < QFont::DemiBold);
    QVERIFY(!action(d, "acBold")->isChecked());
    QTest::keyClick(d.rveNote, Qt::Key_Z, Qt::ControlModifier);
    QVERIFY(runFormats(*d.rveNote->document()).first().fontWeight() >= QFont::DemiBold);
    QTest::keyClick(d.rveNote, Qt::Key_Y, Qt::ControlModifier);
    QVERIFY(runFormats(*d.rveNote->document()).first().fontWeight() < QFont::DemiBold);

    // A size typed into its box and Enter; text that is no number changes nothing.
    d.rveNote->selectAll();
    for (const auto &[typed, expected] : {std::pair {"20", 20.0}, std::pair {"big", 20.0}}) {
        d.cmbFontSize->setFocus();
        d.cmbFontSize->lineEdit()->selectAll();
        QTest::keyClicks(d.cmbFontSize, QLatin1String(typed));
        QTest::keyClick(d.cmbFontSize, Qt::Key_Return);
        QVERIFY(d.isVisible()); // Enter never reaches the default button
        QCOMPARE(runFormats(*d.rveNote->document()).first().fontPointSize(), expected);
    }
    QCOMPARE(QApplication::focusWidget(), d.rveNote);

    // A typeface typed into its box: one of the list is applied, any other not.
    if (d.cmbFont->count() == 0)
        QSKIP("no typefaces installed");
    const QString installed = d.cmbFont->itemText(d.cmbFont->count() - 1);
    for (const QString &typed : {installed.toLower(), QStringLiteral("No Such Face")}) {
        d.rveNote->selectAll();
        d.cmbFont->setFocus();
        d.cmbFont->lineEdit()->selectAll();
        QTest::keyClicks(d.cmbFont, typed);
        QTest::keyClick(d.cmbFont, Qt::Key_Return);
        QVERIFY(d.isVisible());
        QCOMPARE(runFormats(*d.rveNote->document()).first().fontFamilies().toStringList().value(0), installed);
    }
    QCOMPARE(Items().Table().count(), 0);
}

void TestAddItemsDialog::insertedPictureKeepsItsBytes()
{
    AppFolderFixture folder;
    RecordingBoxes boxes;
    const QString pngFile = folder.path() + QStringLiteral("/picture.png");
    const QByteArray png = pngOf(testImage());
    writeFile(pngFile, png);
    const QString textFile = folder.path() + QStringLiteral("/notes.txt");
    writeFile(textFile, "no picture");
    QString chosen = pngFile;
    SetPictureFileChooser([&chosen](QWidget *) { return chosen; });

    TAddItemsDialog d;
    d.show();
    type(d.rveNote, QStringLiteral("see "));
    action(d, "acInsertPicture")->trigger();
    QCOMPARE(pictureCount(*d.rveNote->document()), 1);
    const QTextImageFormat picture = runFormats(*d.rveNote->document()).last().toImageFormat();
    QCOMPARE(picture.property(PictureProperty::Data).toByteArray(), png);
    QCOMPARE(picture.verticalAlignment(), QTextCharFormat::AlignNormal); // on the baseline

    chosen = textFile;
    // Called directly: an exception thrown through QAction's own code
    // leaves a guard of Qt's behind, which the leak checker reports.
    QVERIFY_THROWS_EXCEPTION(AppError, d.InsertPictureExecute());
    chosen.clear();
    action(d, "acInsertPicture")->trigger();
    QCOMPARE(pictureCount(*d.rveNote->document()), 1);
}

void TestAddItemsDialog::layoutFollowsTheWindowAndThePane()
{
    AppFolderFixture folder;
    TAddItemsDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.minimumSize(), QSize(446, 436));
    auto places = [&d] {
        QList<QRect> out;
        for (QWidget *widget : std::initializer_list<QWidget *> {d.cmbCategories, d.lbNote, d.rveNote, d.btnAdd,
                                                                 d.btnAddAndClose, d.btnCancel})
            out << widget->geometry();
        return out;
    };
    for (const QSize size : {QSize(446, 436), QSize(640, 701)}) {
        d.resize(size);
        QTRY_COMPARE(d.size(), size);
        const int w = size.width();
        const int h = size.height();
        QCOMPARE(d.cmbCategories->geometry().right(), w - 9);
        QCOMPARE(d.btnCancel->geometry(), QRect(w - 78, h - 31, 70, 25));
        QCOMPARE(d.btnAddAndClose->geometry(), QRect(w - 182, h - 31, 100, 25));
        QCOMPARE(d.btnAdd->geometry(), QRect(w - 286, h - 31, 100, 25));
        QCOMPARE(d.lbNote->y(), d.lbQuestion->geometry().bottom() + 5);
        const QList<QRect> folded = places();

        // Unfolded, the question takes half of what the fixed controls leave.
        QTest::mouseClick(d.lbQuestion, Qt::LeftButton);
        const int top = d.lbQuestion->y() + 17;
        QCOMPARE(d.lbQuestion->y(), d.tlbParagraph->geometry().bottom() + 8);
        const int questionHeight = (h - (top + d.lbNote->height() + 25 + 24)) / 2;
        QCOMPARE(d.rveQuestion->geometry(), QRect(8, top, w - 16, questionHeight));
        QCOMPARE(d.lbNote->y(), top + questionHeight + 4);
        QCOMPARE(d.rveNote->y(), d.lbNote->y() + d.lbNote->height() + 4);
        QCOMPARE(d.rveNote->geometry().bottom(), h - 25 - 12 - 1);
        QCOMPARE(QApplication::focusWidget(), d.rveQuestion);
        QCOMPARE(d.lbQuestion->text(), QStringLiteral("&Question (optional) <<"));

        QTest::mouseClick(d.lbQuestion, Qt::LeftButton);
        QCOMPARE(places(), folded);
        QVERIFY(!d.rveQuestion->isVisible());
        QCOMPARE(d.lbQuestion->text(), QStringLiteral("&Question (optional) >>"));
    }
}

void TestAddItemsDialog::tabMovesBetweenFields_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("edit");
    QTest::addRow("adding, question shown") << true << false;
    QTest::addRow("adding, question folded") << false << false;
    QTest::addRow("editing") << true << true;
}

void TestAddItemsDialog::tabMovesBetweenFields()
{
    QFETCH(bool, question);
    QFETCH(bool, edit);
    AppFolderFixture folder;
    RecordingBoxes boxes;
    TAddItemsDialog d;
    if (edit)
        d.SetEditMode();
    d.SetQuestionShown(question);
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));

    QList<QWidget *> order = {d.cmbCategories, d.cmbFont, d.cmbFontSize};
    if (question)
        order << d.rveQuestion;
    order << d.rveNote;
    if (edit)
        order << d.btnOK;
    else
        order << d.btnAdd << d.btnAddAndClose;
    order << d.btnCancel;
    d.cmbCategories->setFocus();
    for (qsizetype i = 1; i < order.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(hasFocus(order[i]), qPrintable(order[i]->objectName()));
    }
    for (qsizetype i = order.size() - 2; i >= 0; --i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
        QVERIFY2(hasFocus(order[i]), qPrintable(order[i]->objectName()));
    }
    QVERIFY(d.isVisible());

    // Out of an editor as well, which keeps its text as it was.
    QTextEdit *first = question ? d.rveQuestion : d.rveNote;
    type(first, QStringLiteral("one"));
    QTest::keyClick(first, Qt::Key_Tab);
    QVERIFY(!hasFocus(first));
    QCOMPARE(first->toPlainText(), QStringLiteral("one"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ShiftModifier);
    QVERIFY(hasFocus(first));

    // Ctrl+Tab writes a tab character, kept in the content file.
    d.rveNote->setFocus();
    d.rveNote->moveCursor(QTextCursor::End);
    QTest::keyClick(d.rveNote, Qt::Key_Tab, Qt::ControlModifier);
    type(d.rveNote, QStringLiteral("two"));
    QVERIFY(hasFocus(d.rveNote));
    QCOMPARE(d.rveNote->toPlainText(), question ? QStringLiteral("\ttwo") : QStringLiteral("one\ttwo"));
    QByteArray note;
    QByteArray questionPart;
    SplitQuestionAndNote(d.Content(), note, questionPart);
    QVERIFY2(note.contains("\\tab"), note.constData());
}

void TestAddItemsDialog::toolbarShowsEveryCommand_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addRow("English") << QByteArray();
    QTest::addRow("German") << QByteArray("de");
}

void TestAddItemsDialog::toolbarShowsEveryCommand()
{
    QFETCH(QByteArray, language);
    // The catalogue follows LANGUAGE (under any locale but "C") at each lookup.
    const QByteArray before = qgetenv("LANGUAGE");
    qputenv("LANGUAGE", language);
    const auto restore = qScopeGuard([&before] { qputenv("LANGUAGE", before); });
    InitTranslations(LocaleFolder());
    if (!language.isEmpty())
        QCOMPARE(Tr("&Picture..."), QStringLiteral("&Bild..."));
    AppFolderFixture folder;
    TAddItemsDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    auto *pictureButton = qobject_cast<QToolButton *>(d.tlbFormat->widgetForAction(action(d, "acInsertPicture")));
    QVERIFY(pictureButton);

    // At the size it opens with, and wider.
    for (const QSize size : {d.size(), QSize(700, 500)}) {
        d.resize(size);
        QTRY_COMPARE(d.size(), size);
        for (const QToolBar *bar : {d.tlbFormat, d.tlbParagraph}) {
            for (QAction *a : bar->actions()) {
                if (a->isSeparator())
                    continue;
                const QWidget *shown = bar->widgetForAction(a);
                const QString name = shown ? shown->objectName() + a->objectName() : a->objectName();
                QVERIFY2(shown && shown->isVisible(), qPrintable(name));
                QVERIFY2(bar->rect().contains(shown->geometry()), qPrintable(name));
            }
        }
        // The buttons below show their whole captions, side by side.
        const QList<QPushButton *> row = {d.btnAdd, d.btnAddAndClose, d.btnCancel};
        for (qsizetype i = 0; i < row.size(); ++i) {
            QString caption = row[i]->text();
            caption.replace(QLatin1String("&&"), QLatin1String("\1")).remove(u'&').replace(u'\1', u'&');
            QVERIFY2(row[i]->width() >= row[i]->fontMetrics().horizontalAdvance(caption) + 8, qPrintable(caption));
            QVERIFY(row[i]->geometry().left() >= 0);
            if (i > 0)
                QVERIFY(row[i - 1]->geometry().right() < row[i]->geometry().left());
        }
    }
    // Given the room, the picture button shows its caption too.
    QCOMPARE(pictureButton->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

void TestAddItemsDialog::toolbarPicturesDraw()
{
    // Drawn in the palette's colours, so that a dark theme shows them as well.
    AppFolderFixture folder;
    const auto restore = qScopeGuard([] { QApplication::setPalette(QPalette()); });
    for (const QPalette &palette : {QPalette(), DarkPalette()}) {
        QApplication::setPalette(palette);
        TAddItemsDialog d;
        const QColor ground = d.tlbFormat->palette().color(QPalette::Window);
        int checked = 0;
        for (const QToolBar *bar : {d.tlbFormat, d.tlbParagraph}) {
            for (QAction *a : bar->actions()) {
                if (a->isSeparator() || qobject_cast<QWidgetAction *>(a))
                    continue;
                const QImage image = a->icon().pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
                int inked = 0;
                for (int y = 0; y < image.height(); ++y) {
                    for (int x = 0; x < image.width(); ++x) {
                        const QColor c = image.pixelColor(x, y);
                        const int away =
                            std::max({std::abs(c.red() - ground.red()), std::abs(c.green() - ground.green()),
                                      std::abs(c.blue() - ground.blue())});
                        inked += c.alpha() >= 128 && away >= 64;
                    }
                }
                QVERIFY2(inked >= 8, qPrintable(a->objectName()));
                ++checked;
            }
        }
        QCOMPARE(checked, 23);
    }
}

void TestAddItemsDialog::formatCommandsFollowTheCaretAndReachTheNote()
{
    AppFolderFixture folder;
    TAddItemsDialog d;
    d.SetEditMode();
    d.show();
    d.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    type(d.rveNote, QStringLiteral("first"));
    QTest::keyClick(d.rveNote, Qt::Key_Return);
    type(d.rveNote, QStringLiteral("see www.example.org"));

    // Keys of word processors, in the editor itself: F12 numbers, Ctrl+E centres.
    QTest::keyClick(d.rveNote, Qt::Key_F12);
    QTest::keyClick(d.rveNote, Qt::Key_E, Qt::ControlModifier);
    QVERIFY(action(d, "acNumberedList")->isChecked());
    QVERIFY(action(d, "acAlignCentre")->isChecked());
    // The states follow the caret into the plain first paragraph and back.
    d.rveNote->moveCursor(QTextCursor::Start);
    QVERIFY(!action(d, "acNumberedList")->isChecked());
    QVERIFY(action(d, "acAlignLeft")->isChecked());
    QVERIFY(!action(d, "acRemoveLink")->isEnabled());
    QVERIFY(!action(d, "acTableRowBelow")->isEnabled());

    // A colour from the palette on the selected first word.
    d.rveNote->moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
    d.findChild<QMenu *>(QStringLiteral("pmTextColour"))
        ->findChild<QAction *>(QStringLiteral("acColourc00000"))
        ->trigger();
    // Ctrl+K makes the selected address a link; the dialog offers it.
    d.rveNote->moveCursor(QTextCursor::End);
    d.rveNote->moveCursor(QTextCursor::StartOfWord, QTextCursor::KeepAnchor);
    QTextCursor address = d.rveNote->textCursor();
    address.movePosition(QTextCursor::PreviousWord, QTextCursor::KeepAnchor, 4);
    d.rveNote->setTextCursor(address);
    QString offered;
    SetDialogRunner([&offered](QDialog &dialog) {
        auto *input = qobject_cast<QInputDialog *>(&dialog);
        offered = input ? input->textValue() : QString();
        if (input)
            input->setTextValue(QStringLiteral("https://www.example.org/"));
        return int(QDialog::Accepted);
    });
    QTest::keyClick(d.rveNote, Qt::Key_K, Qt::ControlModifier);
    SetDialogRunner({});
    QCOMPARE(offered, QStringLiteral("www.example.org"));
    d.rveNote->moveCursor(QTextCursor::Left);
    QVERIFY(action(d, "acRemoveLink")->isEnabled());

    // Ctrl+Enter accepts the editor: OK in edit mode.
    QTest::keyClick(d.rveNote, Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QTextDocument note;
    ReadRtf(note, d.Content());
    QCOMPARE(note.blockCount(), 2);
    const QTextBlock second = note.begin().next();
    QVERIFY(second.textList());
    QCOMPARE(second.textList()->format().style(), QTextListFormat::ListDecimal);
    QCOMPARE(second.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(note.begin().begin().fragment().charFormat().foreground().color(), QColor(0xc0, 0, 0));
    bool linked = false;
    for (auto it = second.begin(); !it.atEnd(); ++it)
        linked = linked || it.fragment().charFormat().anchorHref() == QLatin1String("https://www.example.org/");
    QVERIFY(linked);
}

int main(int argc, char **argv)
{
    // The program's own application object, so that failures reach its error handling.
    TApplication app(argc, argv);
    TestAddItemsDialog test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_add_items_dialog.moc"
