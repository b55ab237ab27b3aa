#include "app_folder_fixture.h"
#include "import_dialog.h"
#include "import_notes.h"
#include "items.h"
#include "message_boxes.h"
#include "options.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

const QString ImportData = QStringLiteral(TEST_DATA_DIR "/import/");

struct RecordingBoxes : MessageBoxHandler
{
    QStringList warnings;
    bool askYesNo(const QString &, const QString &) override { return false; }
    int askChoice(const QString &, const QString &, const QStringList &b) override { return int(b.size()) - 1; }
    void showWarning(const QString &text) override { warnings << text; }
    void showInformation(const QString &) override {}
    void showError(const QString &) override {}
};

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
    for (Bookmark b : Items().Table())
        out << Items().GetTitle(b);
    return out;
}

// Acts on the import dialog once its exec() has shown it.
void whenDialogShows(std::function<void(TImportFromCsvDialog &)> action, int attempts = 200)
{
    QTimer::singleShot(0, [action, attempts] {
        auto *dialog = qobject_cast<TImportFromCsvDialog *>(QApplication::activeModalWidget());
        if (dialog)
            action(*dialog);
        else if (attempts > 0)
            whenDialogShows(action, attempts - 1);
    });
}

// Answers the import choice dialog and remembers what it was asked.
struct Chooser
{
    ImportFileChoice answer;
    QString title;
    QStringList filters;
    Chooser(const QString &fileName, int filter) : answer{fileName, filter}
    {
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
    void init()
    {
        Options().SetDefaults();
        Items().CreateTable();
        SetMessageBoxHandler(&m_boxes);
        m_boxes.warnings.clear();
    }
    void cleanup() { SetMessageBoxHandler(nullptr); }

    void previewFollowsHeaderAndDelimiter();
    void columnNamesInTheLists();
    void okRefusesTheSameColumnThenReadsEveryRow();
    void unusableFileKeepsOkDisabled_data();
    void unusableFileKeepsOkDisabled();
    void importsDelimitedRowsIntoTheCategory();
    void confirmedImportStoresTheDelimiterChosenLast();
    void cancelledDialogAddsNothingAndKeepsTheOption();
    void questionAnswerFilterDecidesTheLayout();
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
    QCOMPARE(dialog.size(), QSize(515, 344));
    QCOMPARE(dialog.gridPreview->model()->rowCount(), 9);
    QCOMPARE(titles(dialog.gridPreview), (QStringList{"Question", "Answer"}));
    QCOMPARE(dialog.cbQuestionColumn->currentText(), QStringLiteral("Question"));
    QCOMPARE(dialog.cbNotesColumn->currentText(), QStringLiteral("Answer"));
    QVERIFY(dialog.btnOk->isEnabled());

    // The same number of columns keeps the choice; the header row becomes data.
    dialog.cbNotesColumn->setCurrentIndex(0);
    dialog.cbQuestionColumn->setCurrentIndex(0);
    dialog.cbFirstRowEdit->click();
    QCOMPARE(dialog.gridPreview->model()->rowCount(), 10);
    QCOMPARE(titles(dialog.gridPreview), (QStringList{"Field1", "Field2"}));
    QCOMPARE(dialog.gridPreview->model()->index(0, 0).data().toString(), QStringLiteral("Question"));
    QCOMPARE(dialog.cbQuestionColumn->currentIndex(), 0);
    QCOMPARE(dialog.cbNotesColumn->currentIndex(), 0);

    // Semicolons find one column in a comma file: no questions, that column as notes.
    QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
    QCOMPARE(dialog.cbDelimiter->currentIndex(), 1);
    QCOMPARE(entries(dialog.cbNotesColumn), QStringList{"Field1"});
    QCOMPARE(dialog.cbQuestionColumn->currentIndex(), 0);
    QCOMPARE(dialog.cbQuestionColumn->currentText(), QStringLiteral("<Don't import questions>"));
    QCOMPARE(dialog.gridPreview->model()->index(0, 0).data().toString(), QStringLiteral("Question,Answer"));

    // Back to two columns: a changed count resets to the first and second column.
    QTest::keyClick(dialog.cbDelimiter, Qt::Key_Up);
    QCOMPARE(dialog.cbQuestionColumn->currentIndex(), 1);
    QCOMPARE(dialog.cbNotesColumn->currentIndex(), 1);
    QVERIFY(m_boxes.warnings.isEmpty());
}

void TestImportDialog::columnNamesInTheLists()
{
    AppFolderFixture folder;
    const QString fileName = folder.path() + QStringLiteral("/names.csv");
    writeFile(fileName, "  Word  ,,A header text well over thirty-one characters\nx,y,z\n");
    TImportFromCsvDialog dialog;
    dialog.FileName = fileName;
    dialog.show();
    const QStringList names{"Word", "Field 1", "A header text well over thirty-"};
    QCOMPARE(entries(dialog.cbNotesColumn), names);
    QCOMPARE(entries(dialog.cbQuestionColumn), QStringList{"<Don't import questions>"} + names);
    QCOMPARE(titles(dialog.gridPreview), names);
}

void TestImportDialog::okRefusesTheSameColumnThenReadsEveryRow()
{
    AppFolderFixture folder;
    TImportFromCsvDialog dialog;
    dialog.FileName = twoColumnFile(folder.path(), 25);
    dialog.show();
    dialog.cbQuestionColumn->setCurrentIndex(2);
    dialog.cbNotesColumn->setCurrentIndex(1);
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    QCOMPARE(m_boxes.warnings, QStringList{"Question and notes fields could not be the same!"});
    QVERIFY(dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    // No questions never clashes with the notes column.
    dialog.cbQuestionColumn->setCurrentIndex(0);
    dialog.cbNotesColumn->setCurrentIndex(0);
    QTest::mouseClick(dialog.btnOk, Qt::LeftButton);
    QCOMPARE(m_boxes.warnings.size(), 1);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(dialog.DataSet().rowCount(), 25);
    QCOMPARE(dialog.DataSet().value(24, 1), QStringLiteral("n25"));
    QCOMPARE(dialog.QuestionColumn(), -1);
    QCOMPARE(dialog.NotesColumn(), 0);
}

void TestImportDialog::unusableFileKeepsOkDisabled_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");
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
    const QString fileName = folder.path() + QStringLiteral("/bad file.csv");
    if (!bytes.isNull())
        writeFile(fileName, bytes);
    TImportFromCsvDialog dialog;
    dialog.FileName = fileName;
    dialog.show();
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
    Options().CsvImportFieldDelimiter = 1;
    Chooser chooser(ImportData + QStringLiteral("excel_windows.csv"), ImportFilterDelimited);
    int preselected = -1;
    whenDialogShows([&](TImportFromCsvDialog &dialog) {
        preselected = dialog.cbDelimiter->currentIndex();
        dialog.btnOk->click();
    });
    QVERIFY(ImportNotes(QStringLiteral("cat0000001")));
    QCOMPARE(chooser.title, QStringLiteral("Import"));
    QCOMPARE(chooser.filters.size(), 2);
    QVERIFY(chooser.filters[0].startsWith(QStringLiteral("Comma and tab delimited files")));
    QVERIFY(chooser.filters[1].startsWith(QStringLiteral("SuperMemo Q:/A: files")));
    QCOMPARE(preselected, 1);
    // The row without note text adds nothing; the one without a question is titled by its note.
    QCOMPARE(noteTitles(), (QStringList{"Hauptstadt von Österreich?", "Zitat; bitte", "ohne Frage"}));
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
        dialog.cbDelimiter->setFocus();
        QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
        QTest::keyClick(dialog.cbDelimiter, Qt::Key_Down);
        dialog.btnOk->click();
    });
    QVERIFY(ImportNotes(QString()));
    QCOMPARE(Options().CsvImportFieldDelimiter, 2);
    QCOMPARE(noteTitles(), QStringList{"what?"});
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
    writeFile(fileName, "Q: one, two\nA: three\n");
    Chooser chooser(fileName, ImportFilterQuestionAnswer);
    QVERIFY(ImportNotes(QString()));
    QCOMPARE(noteTitles(), QStringList{"one, two"});
}

void TestImportDialog::cancelledChoiceAddsNothing()
{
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
    QVERIFY(ImportNotes(QString()));
    QCOMPARE(m_boxes.warnings.size(), 1);
    QVERIFY2(m_boxes.warnings[0].contains(fileName), qPrintable(m_boxes.warnings[0]));
}

QTEST_MAIN(TestImportDialog)
#include "test_import_dialog.moc"
