/*
 * Qt Test cases drive the delimited-file import dialog, the Q:/A: import dialog and the
 * ImportNotes flow, then check previews, combo boxes, warnings and the stored notes. Each case
 * writes or picks a file and either sets the dialog's FileName and shows it directly, or installs
 * a Chooser so ImportNotes opens the dialog itself. Because ImportNotes blocks in the dialog's
 * exec(), whenDialogShows queues the clicks before the call and runs them once the modal dialog
 * appears. init points message boxes at m_boxes and resets options and the item table before every
 * case, and cleanup detaches the handler. Results are read back through Items(), Options() and the
 * recorded warning and information texts.
 */
#include "app_folder_fixture.h"
#include "file_io.h"
#include "import_dialog.h"
#include "import_notes.h"
#include "items.h"
#include "message_boxes.h"
#include "options.h"
#include "question_answer_dialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <functional>
#include <type_traits>

namespace {

// The trailing slash lets a bare file name be appended, as in ImportData + "anki_notes.txt".
const QString ImportData = QStringLiteral(TEST_DATA_DIR "/import/");

// Replaces real message boxes so nothing modal blocks a case: warnings and information texts are
// kept for checks, errors are dropped, and every yes/no question is answered no.
struct RecordingBoxes : MessageBoxHandler
{
    QStringList warnings;
    bool askYesNo(const QString &, const QString &) override { return false; }
    // Picks the last button, e.g. three buttons give index 2.
    int askChoice(const QString &, const QString &, const QStringList &b) override { return int(b.size()) - 1; }
    void showWarning(const QString &text) override { warnings << text; }
    QStringList information;
    void showInformation(const QString &text) override { information << text; }
    void showError(const QString &) override { }
};

// Writes a header line and then rows q1,n1 through qN,nN with CRLF endings, so rows = 3 gives four
// lines; the name is fixed, so a second call in the same folder overwrites the file.
QString twoColumnFile(const QString &folder, int rows)
{
    QByteArray bytes = "Question,Answer\r\n";
    for (int i = 1; i <= rows; ++i)
        bytes += QStringLiteral("q%1,n%1\r\n").arg(i).toUtf8();
    const QString fileName = folder + QStringLiteral("/two.csv");
    writeFile(fileName, bytes);
    return fileName;
}

QStringList titles(const QTableView *grid)
{
    QStringList out;
    // Reads the horizontal header of the preview model, one entry per column.
    for (int c = 0; c < grid->model()->columnCount(); ++c)
        out << grid->model()->headerData(c, Qt::Horizontal).toString();
    return out;
}

QStringList entries(const QComboBox *combo)
{
    QStringList out;
    for (int i = 0; i < combo->count(); ++i)
        out << combo->itemText(i);
    return out;
}

QStringList noteTitles()
{
    QStringList out;
    // Titles come back in the table's own order, which is what the list comparisons below rely on.
    for (Bookmark b : Items().Table())
        out << Items().GetTitle(b);
    return out;
}

// Acts on a dialog once its exec() has shown it.
template <typename Dialog = TImportFromCsvDialog>
void whenDialogShows(std::type_identity_t<std::function<void(Dialog &)>> action, int attempts = 200)
{
    // A zero-delay timer fires only once the event loop runs, i.e. inside the exec() that the
    // caller starts next. If the active modal widget is not yet a Dialog, the check is queued
    // again, up to 200 times, after which the action is dropped. Wrapping the parameter in
    // type_identity_t keeps Dialog from being deduced from a lambda, so the default or explicit
    // type decides.
    QTimer::singleShot(0, [action, attempts] {
        // qobject_cast yields null both when no modal widget is active and when it is of another
        // class.
        auto *dialog = qobject_cast<Dialog *>(QApplication::activeModalWidget());
        if (dialog)
            action(*dialog);
        else if (attempts > 0)
            whenDialogShows<Dialog>(action, attempts - 1);
    });
}

// As the user does: the arrow keys, each step re-reading like a click.
void choose(QComboBox *combo, int index)
{
    // Key clicks reach the combo only with focus. Each Down or Up moves one entry, so every index
    // on the way is passed through and handled, e.g. going from 0 to 4 visits 1, 2 and 3 first.
    combo->setFocus();
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

QString cell(const TImportFromCsvDialog &dialog, int row, int column)
{
    // Reads the displayed text of one preview cell.
    return dialog.gridPreview->model()->index(row, column).data().toString();
}

// The dialog's own widgets, in no order.
QList<QWidget *> visibleParts(QWidget &dialog)
{
    QList<QWidget *> parts;
    // Only direct children count, so widgets inside a child widget are not compared with each
    // other; hidden ones are left out.
    for (QWidget *w : dialog.findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w->isVisible())
            parts << w;
    }
    return parts;
}

// Every text shows whole and no widget covers another.
void checkEverythingFits(QWidget &dialog)
{
    const QList<QWidget *> parts = visibleParts(dialog);
    // A lower bound on the count, so the checks below cannot pass on a dialog that has not been
    // laid out.
    QVERIFY(parts.size() >= 19);
    for (QWidget *w : parts) {
        // Each part must lie inside the dialog. A word-wrapped label must be tall enough for its
        // text at its width, other labels and buttons at least as wide as their size hint, and no
        // two parts may overlap; every pair is compared in both orders.
        QVERIFY2(dialog.rect().contains(w->geometry()), qPrintable(w->objectName()));
        auto *label = qobject_cast<QLabel *>(w);
        if (label && label->wordWrap())
            QVERIFY2(label->height() >= label->heightForWidth(label->width()), qPrintable(w->objectName()));
        else if (label || qobject_cast<QAbstractButton *>(w))
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(w->objectName()));
        for (QWidget *other : parts) {
            if (other != w && w->geometry().intersects(other->geometry()))
                QFAIL(qPrintable(w->objectName() + QStringLiteral(" covers ") + other->objectName()));
        }
    }
}

// Answers the import choice dialog and remembers what it was asked.
struct Chooser
{
    // answer is what the replaced chooser returns to ImportNotes; title and filters record what it
    // was asked with.
    ImportFileChoice answer;
    QString title;
    QStringList filters;
    Chooser(const QString &fileName, int filter) : answer {fileName, filter}
    {
        // The lambda captures this, so the Chooser has to outlive every ImportNotes call it
        // serves; the destructor installs an empty function in its place.
        SetImportFileChooser([this](QWidget *, const QString &t, const QStringList &f) {
            title = t;
            filters = f;
            return answer;
        });
    }
    ~Chooser() { SetImportFileChooser({}); }
};

} // namespace

class TestImportDialog : public QObject
{
    Q_OBJECT

private slots:
    // m_boxes lives as long as the test object, so its lists are cleared here; otherwise counts
    // such as warnings.size() would include earlier cases.
    void init()
    {
        Options().SetDefaults();
        Items().CreateTable();
        SetMessageBoxHandler(&m_boxes);
        m_boxes.warnings.clear();
        m_boxes.information.clear();
    }
    // Detaching the handler keeps later code from reaching m_boxes.
    void cleanup() { SetMessageBoxHandler(nullptr); }

    void previewFollowsHeaderAndDelimiter();
    void headerOrGuessPreselects_data();
    void headerOrGuessPreselects();
    void encodingRereadsThePreview();
    void layoutFitsLongerTexts();
    void columnNamesInTheLists();
    void okRefusesTheSameColumnThenReadsEveryRow();
    void unusableFileKeepsOkDisabled_data();
    void unusableFileKeepsOkDisabled();
    void importsDelimitedRowsIntoTheCategory();
    void confirmedImportStoresTheDelimiterChosenLast();
    void cancelledDialogAddsNothingAndKeepsTheOption();
    void questionAnswerFilterDecidesTheLayout();
    void questionAnswerPreviewAndReport();
    void flashcardExportImportsOnceWithItsHtml();
    void cancelledChoiceAddsNothing();
    void unreadableFileIsAWarning();

private:
    RecordingBoxes m_boxes;
};

void TestImportDialog::previewFollowsHeaderAndDelimiter()
{
    AppFolderFixture folder;
    TImportFromCsvDialog dialog;
    dialog.FileName = twoColumnFile(folder.path(), 50);
    dialog.show();
    // The file holds a header and 50 rows, yet the preview has 9 data rows with the header as
    // names and 10 once the header becomes data, so the preview reads ten lines of the file.
    QCOMPARE(dialog.gridPreview->model()->rowCount(), 9);
    QCOMPARE(titles(dialog.gridPreview), (QStringList {"Question", "Answer"}));
    QCOMPARE(dialog.cbQuestionColumn->currentText(), QStringLiteral("Question"));
    QCOMPARE(dialog.cbNotesColumn->currentText(), QStringLiteral("Answer"));
    QVERIFY(dialog.btnOk->isEnabled());

    // The same number of columns keeps the choice; the header row becomes data.
    dialog.cbNotesColumn->setCurrentIndex(0);
    // Notes index 0 is the first column; question index 0 is the "<Don't import questions>" entry,
    // so both lists are moved off the guessed columns.
    dialog.cbQuestionColumn->setCurrentIndex(0);
    // The box was checked by the header guess, so the click unchecks it and the header line
    // becomes data row 0 with Field1 and Field2 as titles.
    dialog.cbFirstRowEdit->click();
    QCOMPARE(dialog.gridPreview->model()->rowCount(), 10);
    QCOMPARE(titles(dialog.gridPreview), (QStringList {"Field1", "Field2"}));
    QCOMPARE(dialog.gridPreview->model()->index(0, 0).data().toString(), QStringLiteral("Question"));
    QCOMPARE(dialog.cbQuestionColumn->currentIndex(), 0);
    QCOMPARE(dialog.cbNotesColumn->currentIndex(), 0);

    // Semicolons find one column in a comma file: no questions, that column as notes.
    QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
    // Down moves from comma (0) to semicolon (1); no semicolon appears in the file, so each line
    // is one cell, e.g. "Question,Answer".
    QCOMPARE(dialog.cbDelimiter->currentIndex(), 1);
    QCOMPARE(entries(dialog.cbNotesColumn), QStringList {"Field1"});
    QCOMPARE(dialog.cbQuestionColumn->currentIndex(), 0);
    QCOMPARE(dialog.cbQuestionColumn->currentText(), QStringLiteral("<Don't import questions>"));
    QCOMPARE(dialog.gridPreview->model()->index(0, 0).data().toString(), QStringLiteral("Question,Answer"));

    // Back to two columns: a changed count resets to the first and second column.
    QTest::keyClick(dialog.cbDelimiter, Qt::Key_Up);
    // The count changed from one column to two, so the selection is reset: question index 1 is the
    // first column after the no-questions entry, notes index 1 is the second column.
    QCOMPARE(dialog.cbQuestionColumn->currentIndex(), 1);
    QCOMPARE(dialog.cbNotesColumn->currentIndex(), 1);
    QVERIFY(m_boxes.warnings.isEmpty());
}

void TestImportDialog::headerOrGuessPreselects_data()
{
    QTest::addColumn<QByteArray>("bytes");
    // Index 2 is the Tabulator entry, as the last row's expected delimiter shows.
    QTest::addColumn<int>("storedDelimiter"); // -1: none stored
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<bool>("firstRowHoldsNames");
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("question");
    QTest::addColumn<QString>("notes");
    QFile anki(ImportData + QStringLiteral("anki_notes.txt"));
    // QVERIFY here ends the data function early if the sample file cannot be opened.
    QVERIFY(anki.open(QIODevice::ReadOnly));
    // The GUID, note type and deck columns come first; the texts after them.
    QTest::addRow("flashcard export") << anki.readAll() << -1 << QStringLiteral("Tabulator") << false << true
                                      << QStringLiteral("Front") << QStringLiteral("Back");
    QTest::addRow("other separator, the header's HTML over the cells'")
        << QByteArray("#separator:#\n#html:false\n<b>a</b>#b#c\n") << -1 << QStringLiteral("Other ( # )") << false
        << false << QStringLiteral("Field1") << QStringLiteral("Field2");
    // With tags in column 1 and deck in column 3, the guess takes the next free columns, Field2
    // for questions and Field4 for notes.
    QTest::addRow("special columns passed over")
        << QByteArray("#separator:comma\n#tags column:1\n#deck column:3\nt,q,d,n\n") << -1
        << QStringLiteral("Comma ( , )") << false << false << QStringLiteral("Field2") << QStringLiteral("Field4");
    QTest::addRow("the header's separator over the stored one")
        << QByteArray("#separator:semicolon\na;b\n") << 2 << QStringLiteral("Semicolon ( ; )") << false << false
        << QStringLiteral("Field1") << QStringLiteral("Field2");
    QTest::addRow("guessed, HTML seen in the cells")
        << QByteArray("Frage;Antwort\nHund;<i>dog</i>\n") << -1 << QStringLiteral("Semicolon ( ; )") << true << true
        << QStringLiteral("Frage") << QStringLiteral("Antwort");
    // A stored tab on a semicolon file finds one column; with the first row as names, its title is
    // the whole line "Frage;Antwort".
    QTest::addRow("stored choice, no guess")
        << QByteArray("Frage;Antwort\nHund;dog\n") << 2 << QStringLiteral("Tabulator") << true << false
        << QStringLiteral("<Don't import questions>") << QStringLiteral("Frage;Antwort");
}

void TestImportDialog::headerOrGuessPreselects()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, storedDelimiter);
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/notes.txt");
    writeFile(fileName, bytes);
    TImportFromCsvDialog dialog;
    dialog.FileName = fileName;
    // The index is set before show() and HasStoredDelimiter is raised, which stops the delimiter
    // guess unless the file's header names a separator, as the "header's separator over the stored
    // one" row expects.
    if (storedDelimiter >= 0) {
        dialog.cbDelimiter->setCurrentIndex(storedDelimiter);
        dialog.HasStoredDelimiter = true;
    }
    dialog.show();
    QTEST(dialog.cbDelimiter->currentText(), "delimiter");
    QTEST(dialog.cbFirstRowEdit->isChecked(), "firstRowHoldsNames");
    QTEST(dialog.FieldsHtml(), "html");
    QTEST(dialog.cbQuestionColumn->currentText(), "question");
    QTEST(dialog.cbNotesColumn->currentText(), "notes");
    // Skipping notes already present is on in every row.
    QVERIFY(dialog.SkipPresent());
    QVERIFY(m_boxes.warnings.isEmpty());
}

void TestImportDialog::encodingRereadsThePreview()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/cyrillic.csv");
    writeFile(fileName, "\xD1\xEB\xEE\xE2\xEE;\xC7\xED\xE0\xF7\xE5\xED\xE8\xE5\n\xEA\xEE\xF2;cat\n");
    TImportFromCsvDialog dialog;
    dialog.FileName = fileName;
    dialog.show();
    // Not UTF-8, so Automatic reads Windows-1252.
    QCOMPARE(titles(dialog.gridPreview), (QStringList {"Ñëîâî", "Çíà÷åíèå"}));
    QVERIFY(!dialog.lbReplacedBytes->isVisible());

    // Index 4 is Windows-1251, as the next line checks; choose() steps through indexes 1 to 3
    // first, each rereading the preview.
    choose(dialog.cbEncoding, 4);
    QCOMPARE(dialog.cbEncoding->currentText(), QStringLiteral("Windows-1251 (Cyrillic)"));
    QCOMPARE(dialog.EncodingName(), QStringLiteral("CP1251"));
    QCOMPARE(titles(dialog.gridPreview), (QStringList {"Слово", "Значение"}));
    QCOMPARE(cell(dialog, 0, 0), QStringLiteral("кот"));

    // Every byte past ASCII is broken UTF-8; the user is told how many.
    choose(dialog.cbEncoding, 1);
    // The 16 in the notice below matches 5 + 8 replaced characters in the titles plus the 3
    // letters of the first cell's word, one per byte.
    QCOMPARE(titles(dialog.gridPreview), (QStringList {QString(5, QChar(0xFFFD)), QString(8, QChar(0xFFFD))}));
    QVERIFY(dialog.lbReplacedBytes->isVisible());
    QCOMPARE(dialog.lbReplacedBytes->text(),
             QStringLiteral("16 bytes of the file are not text in this encoding; they show as \uFFFD."));
    // Checks the layout again with the replaced-bytes label shown.
    checkEverythingFits(dialog);

    // Back to Automatic: the notice hides and the Windows-1252 titles return.
    choose(dialog.cbEncoding, 0);
    QVERIFY(!dialog.lbReplacedBytes->isVisible());
    QCOMPARE(titles(dialog.gridPreview).constFirst(), QStringLiteral("Ñëîâî"));
    QVERIFY(m_boxes.warnings.isEmpty());
}

void TestImportDialog::layoutFitsLongerTexts()
{
    AppFolderFixture folder;
    TImportFromCsvDialog dialog;
    dialog.FileName = twoColumnFile(folder.path(), 3);
    dialog.show();
    checkEverythingFits(dialog);

    // Tab goes through the widgets as they are read: by rows, each from the left.
    QWidget *previous = dialog.gridPreview;
    // Walks the focus chain once round, from the preview back to it, skipping widgets that are not
    // direct children or take no focus. Each next widget must start below the previous one, or lie
    // on its row (its centre within the previous one's height) and to its right.
    for (QWidget *next = previous->nextInFocusChain(); next != dialog.gridPreview; next = next->nextInFocusChain()) {
        if (next->parentWidget() != &dialog || next->focusPolicy() == Qt::NoFocus)
            continue;
        const QRect a = previous->geometry();
        const QRect b = next->geometry();
        const bool sameRow = b.center().y() >= a.top() && b.center().y() <= a.bottom();
        QVERIFY2(b.top() > a.bottom() || (sameRow && b.left() > a.right()),
                 qPrintable(previous->objectName() + QStringLiteral(" before ") + next->objectName()));
        previous = next;
    }
    // The walk ends on Cancel, the last focusable widget before the chain wraps to the preview.
    QCOMPARE(previous, dialog.btnCancel);

    // Translations run about a third longer.
    for (QLabel *label : dialog.findChildren<QLabel *>())
        label->setText(label->text() + QString(label->text().size() / 3, u'w'));
    // Each text grows by a third of its length, rounded down, e.g. "Cancel" (6 characters) gains
    // "ww".
    for (QAbstractButton *button : dialog.findChildren<QAbstractButton *>())
        button->setText(button->text() + QString(button->text().size() / 3, u'w'));
    // activate() recomputes the layout now, so the check sees the new sizes and not the old
    // geometry.
    dialog.layout()->activate();
    checkEverythingFits(dialog);
}

void TestImportDialog::columnNamesInTheLists()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/names.csv");
    // The header gives a padded name, an empty one and one of 53 characters.
    writeFile(fileName, "  Word  ,,A header text well over thirty-one characters\nx,y,z\n");
    TImportFromCsvDialog dialog;
    dialog.FileName = fileName;
    dialog.show();
    // Padding is trimmed, the empty name becomes "Field 1", and the long one is cut to its first
    // 31 characters.
    const QStringList names {"Word", "Field 1", "A header text well over thirty-"};
    QCOMPARE(entries(dialog.cbNotesColumn), names);
    QCOMPARE(entries(dialog.cbQuestionColumn), QStringList {"<Don't import questions>"} + names);
    QCOMPARE(titles(dialog.gridPreview), names);
}

void TestImportDialog::okRefusesTheSameColumnThenReadsEveryRow()
{
    AppFolderFixture folder;
    TImportFromCsvDialog dialog;
    dialog.FileName = twoColumnFile(folder.path(), 25);
    dialog.show();
    // Question index 2 is the second column, after the no-questions entry; notes index 1 is also
    // the second column, so Ok must refuse.
    dialog.cbQuestionColumn->setCurrentIndex(2);
    dialog.cbNotesColumn->setCurrentIndex(1);
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    QCOMPARE(m_boxes.warnings, QStringList {"Question and notes fields could not be the same!"});
    // The refusal keeps the dialog open and its result still Rejected.
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // No questions never clashes with the notes column.
    dialog.cbQuestionColumn->setCurrentIndex(0);
    // Question index 0 means no questions; notes index 0 is the first column.
    dialog.cbNotesColumn->setCurrentIndex(0);
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    QCOMPARE(m_boxes.warnings.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    // DataSet holds all 25 data rows, not only the preview's, with the header left out; row 24,
    // column 1 is the last row's "n25".
    QCOMPARE(dialog.DataSet().rowCount(), 25);
    QCOMPARE(dialog.DataSet().value(24, 1), QStringLiteral("n25"));
    QCOMPARE(dialog.QuestionColumn(), -1);
    QCOMPARE(dialog.NotesColumn(), 0);
}

void TestImportDialog::unusableFileKeepsOkDisabled_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
    // A null array means no file is written; the empty-file row uses a non-null empty array, which
    // is still written.
    QTest::addRow("missing file") << QByteArray() << QStringLiteral("Could not read the file");
    QTest::addRow("empty file") << QByteArray("") << QStringLiteral("no rows");
    QTest::addRow("two columns of one name") << QByteArray("Note,Note\na,b\n") << QStringLiteral("\"Note\"");
    QTest::addRow("quote never closed") << QByteArray("a,b\n\"c,d\n") << QStringLiteral("no closing quote");
}

void TestImportDialog::unusableFileKeepsOkDisabled()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    AppFolderFixture folder;
    // The space in the name checks that the warning quotes the full path.
    const QString fileName = folder.path() + QStringLiteral("/bad file.csv");
    if (!bytes.isNull())
        writeFile(fileName, bytes);
    TImportFromCsvDialog dialog;
    dialog.FileName = fileName;
    dialog.show();
    // Exactly one warning per failed read, then no columns, no preview rows and Ok and the
    // question list disabled.
    QCOMPARE(m_boxes.warnings.size(), 1);
    // The user learns which file and why.
    QVERIFY2(m_boxes.warnings[0].contains(fileName), qPrintable(m_boxes.warnings[0]));
    QVERIFY2(m_boxes.warnings[0].contains(reason), qPrintable(m_boxes.warnings[0]));
    QCOMPARE(dialog.cbNotesColumn->count(), 0);
    QVERIFY(!dialog.btnOk->isEnabled());
    QVERIFY(!dialog.cbQuestionColumn->isEnabled());
    QCOMPARE(dialog.gridPreview->model()->rowCount(), 0);
}

void TestImportDialog::importsDelimitedRowsIntoTheCategory()
{
    AppFolderFixture folder;
    // Delimiter option 1 is the semicolon; the dialog opens with it preselected and it stays 1
    // after the import.
    Options().CsvImportFieldDelimiter = 1;
    Chooser chooser(ImportData + QStringLiteral("excel_windows.csv"), ImportFilterDelimited);
    int preselected = -1;
    // The action runs inside ImportNotes's exec(); preselected is captured by reference and read
    // after ImportNotes returns.
    whenDialogShows([&](TImportFromCsvDialog &dialog) {
        preselected = dialog.cbDelimiter->currentIndex();
        dialog.btnOk->click();
    });
    QVERIFY(ImportNotes(QStringLiteral("cat0000001")));
    QCOMPARE(chooser.title, QStringLiteral("Import"));
    // Two filters are offered, delimited files first and Q:/A: files second.
    QCOMPARE(chooser.filters.size(), 2);
    QVERIFY(chooser.filters[0].startsWith(QStringLiteral("Comma and tab delimited files")));
    QVERIFY(chooser.filters[1].startsWith(QStringLiteral("SuperMemo Q:/A: files")));
    QCOMPARE(preselected, 1);
    // The row without note text adds nothing; the one without a question is titled by its note.
    QCOMPARE(noteTitles(), (QStringList {"Hauptstadt von Österreich?", "Zitat; bitte", "ohne Frage"}));
    // Every added note lands in the category passed to ImportNotes.
    for (Bookmark b : Items().Table())
        QCOMPARE(Items().GetCategoryId(b), QStringLiteral("cat0000001"));
    QCOMPARE(Options().CsvImportFieldDelimiter, 1);
    QVERIFY(m_boxes.warnings.isEmpty());
}

void TestImportDialog::confirmedImportStoresTheDelimiterChosenLast()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/tabs.tsv");
    writeFile(fileName, "q\tn\nwhat?\tthat\n");
    Chooser chooser(fileName, ImportFilterDelimited);
    whenDialogShows([](TImportFromCsvDialog &dialog) {
        // From the comma, whatever was guessed: the keys make the choice.
        dialog.cbDelimiter->setCurrentIndex(0);
        dialog.cbDelimiter->setFocus();
        QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
        QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
        dialog.btnOk->click();
    });
    // An empty category id still imports.
    QVERIFY(ImportNotes(QString()));
    QCOMPARE(Options().CsvImportFieldDelimiter, 2);
    QCOMPARE(noteTitles(), QStringList {"what?"});
}

void TestImportDialog::cancelledDialogAddsNothingAndKeepsTheOption()
{
    AppFolderFixture folder;
    // An index outside the list preselects the comma.
    Options().CsvImportFieldDelimiter = 7;
    Chooser chooser(twoColumnFile(folder.path(), 3), ImportFilterDelimited);
    int preselected = -1;
    whenDialogShows([&](TImportFromCsvDialog &dialog) {
        preselected = dialog.cbDelimiter->currentIndex();
        QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
        dialog.btnCancel->click();
    });
    // Cancel makes ImportNotes return false, adds no notes and leaves the option at 7 even though
    // the combo was moved.
    QVERIFY(!ImportNotes(QString()));
    QCOMPARE(preselected, 0);
    QCOMPARE(Options().CsvImportFieldDelimiter, 7);
    QCOMPARE(Items().Table().count(), 0);
}

void TestImportDialog::questionAnswerFilterDecidesTheLayout()
{
    AppFolderFixture folder;
    // The extension plays no part: the chosen filter says Q:/A:.
    const QString fileName = folder.path() + QStringLiteral("/cards.csv");
    // The ".csv" name does not matter; the Q:/A: filter opens the Q:/A: dialog, and the comma
    // stays inside the question "one, two".
    writeFile(fileName, "Q: one, two\nA: three\n");
    Chooser chooser(fileName, ImportFilterQuestionAnswer);
    whenDialogShows<TImportQuestionAnswerDialog>([](TImportQuestionAnswerDialog &dialog) { dialog.btnOk->click(); });
    QVERIFY(ImportNotes(QString()));
    QCOMPARE(noteTitles(), QStringList {"one, two"});
}

void TestImportDialog::questionAnswerPreviewAndReport()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/cards.txt");
    // The file holds a question with HTML and two answer lines, a line starting "A1:", a blank
    // line, a second question with one answer, and a question without an answer.
    writeFile(fileName, "Q: <b>bold</b> question\nA: first\nA: second\nA1: wrong\n\nQ: two\nA: 2\nQ: no answer\n");
    Chooser chooser(fileName, ImportFilterQuestionAnswer);
    QStringList shown;
    int total = -1;
    // Each call queues the dialog action and then runs ImportNotes; shown and total are captured
    // by reference, skipPresent is copied into the queued action.
    auto importOnce = [&](bool skipPresent) {
        whenDialogShows<TImportQuestionAnswerDialog>([&, skipPresent](TImportQuestionAnswerDialog &dialog) {
            shown.clear();
            for (int r = 0; r < dialog.gridPreview->rowCount(); ++r)
                shown << dialog.gridPreview->item(r, 0)->text() + u'|' + dialog.gridPreview->item(r, 1)->text();
            // total is 2 only when the preview label says "holds 2 notes", else -1.
            total = dialog.lbPreview->text().contains(QStringLiteral("holds 2 notes")) ? 2 : -1;
            QCOMPARE(dialog.CategoryId(), QStringLiteral("cat0000001"));
            // The skip box is expected checked each time this helper opens the dialog.
            QVERIFY(dialog.cbSkipPresent->isChecked());
            dialog.cbSkipPresent->setChecked(skipPresent);
            dialog.btnOk->click();
        });
        return ImportNotes(QStringLiteral("cat0000001"));
    };
    QVERIFY(importOnce(true));
    // HTML shows as its text; lines of a part are marked, not run together.
    QCOMPARE(shown, (QStringList {QStringLiteral("bold question|first ¶ second"), QStringLiteral("two|2")}));
    QCOMPARE(total, 2);
    QCOMPARE(Items().Table().count(), 2);
    // One information message per completed import; it names the count, the category and the lines
    // left out.
    QCOMPARE(m_boxes.information.size(), 1);
    QVERIFY2(m_boxes.information[0].startsWith(QStringLiteral("Imported 2 notes into cat0000001.")),
             qPrintable(m_boxes.information[0]));
    QVERIFY(m_boxes.information[0].contains(QStringLiteral("Left out 1 line")));
    // The same file again: nothing new, and said so.
    QVERIFY(importOnce(true));
    QCOMPARE(Items().Table().count(), 2);
    // With skipping on, the second run adds nothing and reports two skipped notes.
    QVERIFY(m_boxes.information[1].contains(QStringLiteral("Skipped 2 notes already present.")));
    // Unless the user asks for copies.
    QVERIFY(importOnce(false));
    QCOMPARE(Items().Table().count(), 4);

    // Cancelled: nothing added, nothing reported.
    whenDialogShows<TImportQuestionAnswerDialog>(
        [](TImportQuestionAnswerDialog &dialog) { dialog.btnCancel->click(); });
    QVERIFY(!ImportNotes(QStringLiteral("cat0000001")));
    QCOMPARE(Items().Table().count(), 4);
    // Three messages from the three imports; the cancelled one adds none.
    QCOMPARE(m_boxes.information.size(), 3);
}

void TestImportDialog::flashcardExportImportsOnceWithItsHtml()
{
    AppFolderFixture folder;
    Chooser chooser(ImportData + QStringLiteral("anki_notes.txt"), ImportFilterDelimited);
    auto importOnce = [&] {
        whenDialogShows([](TImportFromCsvDialog &dialog) {
            // The flashcard file is read with HTML fields, Front as questions and Back as notes,
            // on every opening.
            QVERIFY(dialog.FieldsHtml());
            QCOMPARE(dialog.cbQuestionColumn->currentText(), QStringLiteral("Front"));
            QCOMPARE(dialog.cbNotesColumn->currentText(), QStringLiteral("Back"));
            dialog.btnOk->click();
        });
        return ImportNotes(QString());
    };
    QVERIFY(importOnce());
    QCOMPARE(noteTitles(), (QStringList {"Hund", "Katze"}));
    const QByteArray content = ReadWholeFile(Items().ContentFileName(*Items().Table().begin()));
    // The stored content holds "\b" and no "<b>" tag, so the HTML is converted before saving.
    QVERIFY2(content.contains("\\b"), content.constData());
    QVERIFY(!content.contains("<b>"));
    // An empty category id is reported as "All".
    QVERIFY2(m_boxes.information.value(0).startsWith(QStringLiteral("Imported 2 notes into All.")),
             qPrintable(m_boxes.information.value(0)));
    // The second import adds nothing, since skipping notes already present is on by default.
    QVERIFY(importOnce());
    QCOMPARE(Items().Table().count(), 2);
}

void TestImportDialog::cancelledChoiceAddsNothing()
{
    // An empty name with filter -1 is what the chooser returns when the choice is cancelled:
    // ImportNotes returns false, adds nothing and warns about nothing.
    Chooser chooser(QString(), -1);
    QVERIFY(!ImportNotes(QString()));
    QCOMPARE(Items().Table().count(), 0);
    QVERIFY(m_boxes.warnings.isEmpty());
}

void TestImportDialog::unreadableFileIsAWarning()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/gone.txt");
    Chooser chooser(fileName, ImportFilterQuestionAnswer);
    // ImportNotes still returns true for a file that cannot be read, but exactly one warning names
    // the file.
    QVERIFY(ImportNotes(QString()));
    QCOMPARE(m_boxes.warnings.size(), 1);
    QVERIFY2(m_boxes.warnings[0].contains(fileName), qPrintable(m_boxes.warnings[0]));
}

// QTEST_MAIN creates the QApplication that the dialogs and timers need; the moc include is
// required because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestImportDialog)
#include "test_import_dialog.moc"
