/*
 * Tests the restore-from-backup dialog without a user. A dialog runner stands in for the modal
 * loop, and a Boxes handler answers the confirmation question. The second test writes two table
 * versions at two set clock times and snapshots each one. It then drives the dialog to pick the
 * older snapshot or to cancel, and checks the return value, the question, the items file and the
 * snapshot count. cleanup clears the runner so that it cannot reach the next test.
 */
#include "app_folder_fixture.h"
#include "clock.h"
#include "file_io.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "options.h"
#include "paths.h"
#include "restore_dialog.h"
#include "snapshots.h"

#include <QDialog>
#include <QItemSelectionModel>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

namespace {

// Questions get `answer`; every box is kept.
struct Boxes : MessageBoxHandler
{
    // Returned to every yes/no question and, through askChoice, to every choice question; it is
    // false unless a test sets it.
    bool answer = false;
    QStringList captions;
    QStringList questions;
    QStringList information;

    // Registers itself while alive and unregisters when destroyed, so a Boxes on the stack covers
    // one test's scope.
    Boxes() { SetMessageBoxHandler(this); }
    ~Boxes() override { SetMessageBoxHandler(nullptr); }
    bool askYesNo(const QString &caption, const QString &text) override
    {
        captions << caption;
        questions << text;
        return answer;
    }
    // Records the question as askYesNo does, then ignores answer and picks the last button: three
    // buttons give 2.
    int askChoice(const QString &caption, const QString &text, const QStringList &buttons) override
    {
        askYesNo(caption, text);
        return int(buttons.size()) - 1;
    }
    // Any warning or error fails the running test at once, with its text in the failure.
    void showWarning(const QString &text) override { QFAIL(qPrintable(text)); }
    void showInformation(const QString &text) override { information << text; }
    void showError(const QString &text) override { QFAIL(qPrintable(text)); }
};

// Builds a time on the given day of a fixed month and year for the test clock; at(14, 9, 5) is day
// 14 at 9:05.
TDateTime at(int day, int hour, int minute)
{
    return ToDateTime(QDateTime(QDate(2026, 12, day), QTime(hour, minute)));
}

// Both files end with `version`, which lets the test tell later which snapshot is current.
void writeTables(const QByteArray &rows, const QByteArray &version)
{
    ReplaceFile(GetItemsFileName(), "<DATAPACKET><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>" + version);
    ReplaceFile(GetCategoriesFileName(), "categories " + version);
}

} // namespace

class TestSnapshotsDialog : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        Options().SetDefaults();
        SetFileSystemForTesting(true, true);
    }
    void cleanup() { SetDialogRunner({}); }

    void withoutBackupsThereIsNothingToChoose();
    void restoreOnlyAfterChoiceAndConfirmation_data();
    void restoreOnlyAfterChoiceAndConfirmation();
};

void TestSnapshotsDialog::withoutBackupsThereIsNothingToChoose()
{
    AppFolderFixture folder;
    Boxes boxes;
    bool ran = false;
    SetDialogRunner([&](QDialog &) {
        ran = true;
        return int(QDialog::Rejected);
    });
    // With no snapshots RunRestoreDialog returns false without running the dialog and only informs
    // the user.
    QVERIFY(!RunRestoreDialog(nullptr));
    QVERIFY(!ran);
    QCOMPARE(boxes.information, QStringList {"There are no backups yet."});
}

void TestSnapshotsDialog::restoreOnlyAfterChoiceAndConfirmation_data()
{
    // choose says whether a row is selected and Restore clicked rather than Cancel; confirm is the
    // answer to the question.
    QTest::addColumn<bool>("choose");
    QTest::addColumn<bool>("confirm");
    QTest::addRow("cancelled") << false << true;
    QTest::addRow("not confirmed") << true << false;
    QTest::addRow("confirmed") << true << true;
}

void TestSnapshotsDialog::restoreOnlyAfterChoiceAndConfirmation()
{
    QFETCH(bool, choose);
    QFETCH(bool, confirm);
    AppFolderFixture folder;
    Boxes boxes;
    boxes.answer = confirm;
    // The older snapshot holds two rows ending in "old"; the newer holds three rows ending in
    // "new" and is also the current state.
    SetNowForTesting(at(14, 9, 5));
    writeTables("<ROW/><ROW/>", "old");
    TakeSnapshot();
    SetNowForTesting(at(15, 18, 45));
    writeTables("<ROW/><ROW/><ROW/>", "new");
    TakeSnapshot();
    const QByteArray current = readFile(GetItemsFileName());

    SetDialogRunner([&](QDialog &dialog) {
        // Controls are found by object name; if one is missing, the runner rejects with a warning
        // instead of using a null pointer.
        const auto *view = dialog.findChild<QTreeView *>(QStringLiteral("lvSnapshots"));
        auto *restore = dialog.findChild<QPushButton *>(QStringLiteral("btnRestore"));
        auto *cancel = dialog.findChild<QPushButton *>(QStringLiteral("btnCancel"));
        if (!view || !restore || !cancel) {
            qWarning("the dialog lacks its list or buttons");
            return int(QDialog::Rejected);
        }
        dialog.show();
        // QCOMPARE and QVERIFY return from the enclosing function on failure, so they run inside
        // this void lambda while the runner returns an int.
        [&] {
            QCOMPARE(dialog.objectName(), QStringLiteral("frmRestoreDialog"));
            QCOMPARE(dialog.windowTitle(), QStringLiteral("Restore From Backup"));
            QCOMPARE(view->model()->rowCount(), 2);
            QVERIFY(!restore->isEnabled());
            if (choose) {
                // The older of the two, second in the list.
                view->selectionModel()->select(view->model()->index(1, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                QVERIFY(restore->isEnabled());
            }
            }();
        (choose ? restore : cancel)->click();
        // The click is expected to close the dialog with a result, which goes back as the modal
        // result.
        const int result = dialog.result();
        dialog.hide();
        return result;
    });

    const bool restored = RunRestoreDialog(nullptr);
    QCOMPARE(restored, choose && confirm);
    // The question is asked only after Restore is clicked; cancelling asks nothing.
    QCOMPARE(boxes.questions.size(), choose ? 1 : 0);
    if (choose) {
        QCOMPARE(boxes.captions.first(), QStringLiteral("Restore From Backup"));
        const QString &question = boxes.questions.first();
        // The older snapshot's date and time are expected in the system locale's short format, so
        // the check formats them the same way.
        const QLocale locale = QLocale::system();
        QVERIFY2(question.contains(locale.toString(QDate(2026, 12, 14), QLocale::ShortFormat)), qPrintable(question));
        QVERIFY2(question.contains(locale.toString(QTime(9, 5), QLocale::ShortFormat)), qPrintable(question));
        QVERIFY2(question.contains(QLatin1String("2 notes")), qPrintable(question));
    }
    // A restore brings back the older tables and changes the items file; otherwise the file stays
    // byte for byte as it was.
    QCOMPARE(readFile(GetItemsFileName()).endsWith("old"), restored);
    QCOMPARE(readFile(GetItemsFileName()) == current, !restored);
    // A restore leaves one snapshot more than the two taken.
    QCOMPARE(ListSnapshots().size(), restored ? size_t(3) : size_t(2));
}

QTEST_MAIN(TestSnapshotsDialog)
#include "test_snapshots_dialog.moc"
