// What keeps the user's notes safe in the running program: tables that come
// back from their backups, changes on disk at once, failed saves that never
// trap the user, read-only collections, one writer per collection, changes
// made by other programs, snapshots at their moments.

#include "app_error.h"
#include "application.h"
#include "collection_lock.h"
#include "collection_state.h"
#include "file_size_limit.h"
#include "add_items_dialog.h"
#include "category_view.h"
#include "form_placement.h"
#include "import_notes.h"
#include "modal_dialog.h"
#include "main_window.h"
#include "notes_list.h"
#include "notes_on_disk.h"
#include "notes_list_view.h"
#include "snapshots.h"
#include "window_files_fixture.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTreeView>
#include <QSysInfo>
#include <QTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// File > Import chooses a Q:/A: file of one note in the folder; the import
// asks which category, then imports; any other dialog is closed.
void importQuestionAnswerFileFrom(const QString &folder)
{
    const QString qa = folder + QStringLiteral("/cards.txt");
    writeFile(qa, "Q: imported\nA: answer\n");
    // Both hooks stay installed after this returns. cleanup clears the file chooser after each
    // test.
    SetImportFileChooser([qa](QWidget *, const QString &, const QStringList &) {
        return ImportFileChoice {qa, ImportFilterQuestionAnswer};
    });
    SetDialogRunner([](QDialog &dialog) {
        // Only the dialog whose object name is ImportQuestionAnswerDialog is accepted. Every other
        // dialog returns Rejected.
        return int(dialog.objectName() == QLatin1String("ImportQuestionAnswerDialog") ? QDialog::Accepted
                                                                                      : QDialog::Rejected);
    });
}

// Id of category "a", the one category the Files fixture creates. Tests select it and add notes to
// it.
const QString IdA = QStringLiteral("aaaaaaaaaa");

// Category "a" under All, the clock on Wednesday, the getting-started dialog seen.
struct Files : WindowFiles
{
    Files() : WindowFiles({{QStringLiteral("a"), IdA}}, true) { }
};

// Names, without a folder, of the files beside fileName called fileName.what-*. For a table T and
// what "damaged", this matches T.damaged- followed by anything. Tests count these to see whether a
// file was set aside.
QStringList filesBeside(const QString &fileName, const QString &what)
{
    const QFileInfo info(fileName);
    return QDir(info.path()).entryList({info.fileName() + QLatin1Char('.') + what + QStringLiteral("-*")}, QDir::Files);
}

// Counts "<ROW " with its blank, so the ROWDATA tags are not counted.
int rowsIn(const QByteArray &table)
{
    return int(table.count("<ROW "));
}

// The note rows of the list, in list order.
QList<QModelIndex> noteRows(const TNotesList &list)
{
    QList<QModelIndex> rows;
    // Follows rowAfter from the first index until an index is invalid. Only note rows are kept, so
    // other rows the list shows are passed over.
    for (QModelIndex r = list.index(0, 0); r.isValid(); r = list.rowAfter(r)) {
        if (list.isNoteRow(r))
            rows << r;
    }
    return rows;
}

// Makes the folder read-only as a read-only mount does; false when this
// process may do neither that nor a permission change that binds it.
bool makeReadOnly(const QString &folder)
{
    // A non-root process loses write permission on the folder, and its own writes then fail. The
    // result is whether setPermissions succeeded.
    if (::geteuid() != 0)
        return QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    // Root ignores permissions: a read-only bind mount, in a mount namespace of this process's own.
    static const bool ownNamespace =
        ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    const QByteArray path = QFile::encodeName(folder);
    // First a bind mount of the folder onto itself, then a remount of that bind as read-only. A
    // bind mount cannot be made read-only in the same call that creates it.
    return ownNamespace && ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0
        && ::mount(nullptr, path.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// Undoes makeReadOnly. It gives the owner write permission back, or, as root, detaches the bind
// mount so that the writable folder beneath shows again. The private namespace stays for the rest
// of the process.
void makeWritable(const QString &folder)
{
    if (::geteuid() != 0)
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    else
        ::umount2(QFile::encodeName(folder).constData(), MNT_DETACH);
}

// Another process holding the collection lock until it is destroyed.
class LockInAnotherProcess
{
public:
    // Forks a child that takes the collection lock and reports the outcome over the ready pipe.
    // The parent waits for that byte, so the lock is held before the constructor returns. The
    // child then blocks on m_release until the parent closes its end.
    LockInAnotherProcess()
    {
        int ready[2];
        QVERIFY(::pipe(ready) == 0 && ::pipe(m_release) == 0);
        m_pid = ::fork();
        if (m_pid == 0) {
            // Only the parent may write the release: its closing is the child's cue.
            ::close(m_release[1]);
            ::close(ready[0]);
            CollectionLock lock;
            // The child sends 1 only when acquire reports Locked. The parent checks for that
            // value.
            const char result = lock.acquire(GetLockFileName()) == CollectionLock::Result::Locked ? 1 : 0;
            [[maybe_unused]] const ssize_t told = ::write(ready[1], &result, 1);
            char byte;
            // read returns once the parent's write end is closed, either by the destructor or by
            // the parent process ending. The child closed its own copy, so nothing else keeps the
            // read blocked.
            [[maybe_unused]] const ssize_t released = ::read(m_release[0], &byte, 1);
            ::_exit(0);
        }
        ::close(ready[1]);
        ::close(m_release[0]);
        char result = 0;
        // A child that exits without writing makes read return 0. Both that and a result of 0 fail
        // the check.
        QVERIFY(::read(ready[0], &result, 1) == 1 && result == 1);
        ::close(ready[0]);
    }
    // Closing the write end wakes the child, which then exits. waitpid waits for that, so the
    // other process is gone when the destructor returns.
    ~LockInAnotherProcess()
    {
        ::close(m_release[1]);
        ::waitpid(m_pid, nullptr, 0);
    }
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
    // A pipe used only for its closing. The parent holds index 1 open for as long as this object
    // lives.
    int m_release[2] = {-1, -1};
};

} // namespace

class TestDataSafety : public QObject
{
    Q_OBJECT

private slots:
    // Runs before each test function. Window-test state starts afresh, the snapshot day is reset
    // so that a first save of the day takes a snapshot again, and the read-only flag that some
    // tests end up with is cleared.
    void init()
    {
        StartWindowTest();
        ResetSnapshotDayForTesting();
        SetCollectionReadOnly(false);
    }
    // Clears the import chooser that importQuestionAnswerFileFrom installs, so no later test
    // imports a file from a folder that is gone.
    void cleanup() { SetImportFileChooser({}); }

    void tableComesBackFromItsBackup_data();
    void tableComesBackFromItsBackup();
    void tableChangedOnDiskIsKeptAside_data();
    void tableChangedOnDiskIsKeptAside();
    void everyChangeIsOnDiskAtOnce_data();
    void everyChangeIsOnDiskAtOnce();
    void failedSaveIsShownWhereTheUserActed_data();
    void failedSaveIsShownWhereTheUserActed();
    void failedGradeSaveGradesOnce();
    void closingWhenSavesFail_data();
    void closingWhenSavesFail();
    void readOnlyCollectionIsShownNeverWritten();
    void lockedCollectionOffersReadOnlyOrQuit_data();
    void lockedCollectionOffersReadOnlyOrQuit();
    void snapshotsAtTheirMoments();
    void restoreFromBackupBringsTheCollectionBack();
    void windowComesBackOnScreen_data();
    void windowComesBackOnScreen();
    void notesAddedInTheEditorSurviveAKill();
    void gradesSurviveAKillAndTheCloseFoldsThemIn();
};

void TestDataSafety::tableComesBackFromItsBackup_data()
{
    // Columns: which table is hurt, its new bytes, the fixture's answer to the question, and
    // whether the window must open. A missing table comes back with only an information box. A
    // damaged one is asked about first, and declining stops the start.
    QTest::addColumn<bool>("categories");
    QTest::addColumn<QByteArray>("damage"); // empty: the file is missing
    QTest::addColumn<bool>("answer");
    QTest::addColumn<bool>("starts");
    QTest::addRow("notes table missing") << false << QByteArray() << false << true;
    QTest::addRow("notes table damaged, backup taken") << false << QByteArray("<DATAPACKET") << true << true;
    // The length argument keeps the three zero bytes. Without it the literal would be empty, which
    // this table reads as a missing file.
    QTest::addRow("notes table damaged, backup declined") << false << QByteArray("\0\0\0", 3) << false << false;
    QTest::addRow("categories table missing") << true << QByteArray() << false << true;
    QTest::addRow("categories table damaged, backup taken") << true << QByteArray("garbage") << true << true;
    QTest::addRow("categories table damaged, backup declined") << true << QByteArray("garbage") << false << false;
}

void TestDataSafety::tableComesBackFromItsBackup()
{
    QFETCH(bool, categories);
    QFETCH(QByteArray, damage);
    QFETCH(bool, answer);
    QFETCH(bool, starts);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    const QString table = categories ? GetCategoriesFileName() : GetItemsFileName();
    const QString backup = categories ? GetCategoriesBackupFileName() : GetItemsBackupFileName();
    // Read before the damage is done, so the end of the test can show that the recovery left the
    // backup unchanged.
    const QByteArray backupBytes = readFile(backup);
    if (damage.isEmpty())
        QVERIFY(QFile::remove(table));
    else
        writeFile(table, damage);
    files.boxes.answer = answer;
    Items().CreateTable();

    if (!starts) {
        // Declining the backup makes the window's constructor throw AppError.
        QVERIFY_THROWS_EXCEPTION(AppError, TfrmMain window);
        // Nothing written over, nothing renamed.
        QCOMPARE(readFile(table), damage);
        QCOMPARE(readFile(backup), backupBytes);
        QVERIFY(filesBeside(table, QStringLiteral("damaged")).isEmpty());
        return;
    }
    TfrmMain window;
    QCOMPARE(Items().Table().count(), 3);
    QVERIFY(FindCategory(window.categories(), IdA).isValid());
    if (damage.isEmpty()) {
        QCOMPARE(files.boxes.information.size(), 1);
        const QString told = files.boxes.information[0];
        // The information box names the table and ends with the count it found in the backup: 1
        // category or 3 notes.
        QVERIFY2(told.startsWith(
                     categories ? QStringLiteral("The categories table was missing. Ravelstock opened its backup of ")
                                : QStringLiteral("The notes table was missing. Ravelstock opened its backup of ")),
                 qPrintable(told));
        QVERIFY2(told.endsWith(categories ? QStringLiteral(", with 1 categories.") : QStringLiteral(", with 3 notes.")),
                 qPrintable(told));
    } else {
        // A damaged table gives one question naming the file by its native path. The damaged bytes
        // move to exactly one .damaged-* file beside it.
        QCOMPARE(files.boxes.questions.size(), 1);
        QVERIFY2(files.boxes.questions[0].contains(QDir::toNativeSeparators(table)),
                 qPrintable(files.boxes.questions[0]));
        const QStringList damaged = filesBeside(table, QStringLiteral("damaged"));
        QCOMPARE(damaged.size(), 1);
        QCOMPARE(readFile(QFileInfo(table).path() + QLatin1Char('/') + damaged[0]), damage);
    }
    // The table is written back, and the backup, the last copy there was, stays.
    QCOMPARE(rowsIn(readFile(table)), categories ? 1 : 3);
    QCOMPARE(readFile(backup), backupBytes);
}

void TestDataSafety::tableChangedOnDiskIsKeptAside_data()
{
    QTest::addColumn<QString>("how");
    QTest::addRow("replaced by a sync tool") << "replaced";
    QTest::addRow("rewritten in place") << "rewritten";
    QTest::addRow("made where there was none") << "made";
}

// After the window has loaded, another program's one-note table takes the place of ours in one of
// three ways. The next save must set that file aside as one changed-elsewhere copy, write ours and
// warn once. The save after that adds no second copy and no second warning.
void TestDataSafety::tableChangedOnDiskIsKeptAside()
{
    QFETCH(QString, how);
    Files files;
    if (how != QLatin1String("made"))
        ThreeSavedNotes(QStringLiteral("a"), IdA);
    TfrmMain window;
    // Another program's table: one note only.
    NotesTable theirs;
    NoteRecord r;
    r.title = QStringLiteral("theirs");
    r.mark(ColTitle);
    theirs.append(r);
    const QByteArray theirBytes = theirs.savePacket();
    // Truncating and writing keeps the same file. The rename puts a new file in its place, as a
    // sync tool does. For "made", the rename creates a table where none had been saved.
    if (how == QLatin1String("rewritten")) {
        QFile f(GetItemsFileName());
        QVERIFY(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
        f.write(theirBytes);
    } else {
        writeFile(GetItemsFileName() + QStringLiteral(".sync"), theirBytes);
        QVERIFY(::rename(QFile::encodeName(GetItemsFileName() + QStringLiteral(".sync")).constData(),
                         QFile::encodeName(GetItemsFileName()).constData())
                == 0);
    }

    addNote(IdA, QStringLiteral("ours"), 1);
    Items().Save();
    const QStringList aside = filesBeside(GetItemsFileName(), QStringLiteral("changed-elsewhere"));
    QCOMPARE(aside.size(), 1);
    QCOMPARE(readFile(GetDataFolder() + aside[0]), theirBytes);
    QVERIFY(readFile(GetItemsFileName()).contains("Title=\"ours\""));
    QCOMPARE(files.boxes.warnings.size(), 1);
    QVERIFY(files.boxes.warnings[0].contains(aside[0]));
    // Once ours is in place, the next save is an ordinary one.
    Items().Save();
    QCOMPARE(filesBeside(GetItemsFileName(), QStringLiteral("changed-elsewhere")).size(), 1);
    QCOMPARE(files.boxes.warnings.size(), 1);
}

void TestDataSafety::everyChangeIsOnDiskAtOnce_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<bool>("categoriesFile");
    // command is an action's object name, except for "drop", which emits the category view's drop
    // signal. categoriesFile says which file the command must change.
    QTest::addRow("postpone") << "acNotePostpone" << false;
    QTest::addRow("restart") << "acNoteRestart" << false;
    QTest::addRow("delete to the Trash") << "acNoteDelete" << false;
    QTest::addRow("drop on a category") << "drop" << false;
    QTest::addRow("import") << "acFileImport" << false;
    QTest::addRow("category to the Trash") << "acCategoryDelete" << true;
    QTest::addRow("new category") << "acCategoryAdd" << true;
}

void TestDataSafety::everyChangeIsOnDiskAtOnce()
{
    QFETCH(QString, command);
    QFETCH(bool, categoriesFile);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // Reads the categories file or the notes as NotesOnDisk gives them, as the row's column says.
    const auto onDisk = [categoriesFile] { return categoriesFile ? readFile(GetCategoriesFileName()) : NotesOnDisk(); };
    importQuestionAnswerFileFrom(files.folder.path());
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    const QList<QModelIndex> rows = noteRows(w.notesList());
    QCOMPARE(rows.size(), 3);
    // Selects all three notes, so commands that act on a selection have something to change.
    // UpdateActions then enables the actions for it.
    w.notesList().selectionModel()->select(QItemSelection(rows.first(), rows.last()),
                                           QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    w.UpdateActions();
    const QByteArray before = onDisk();

    // Emits the drop signal with the All node of the category tree as the target.
    if (command == QLatin1String("drop"))
        emit w.categoryView()->notesDropped(AllNode(w.categories()));
    else
        action(w, qPrintable(command))->trigger();

    // On disk before anything else happens: a kill now loses nothing.
    QVERIFY(onDisk() != before);
    QCOMPARE(Items().UnsavedNoteCount(), 0);
    QVERIFY(!CategoriesUnsaved());
    if (command == QLatin1String("acFileImport"))
        QVERIFY(onDisk().contains("Title=\"imported\""));
}

// Reuses every row of everyChangeIsOnDiskAtOnce_data, which also declares the columns, and adds a
// rename and two review commands.
void TestDataSafety::failedSaveIsShownWhereTheUserActed_data()
{
    // The commands that write at once, and those of the review.
    everyChangeIsOnDiskAtOnce_data();
    QTest::addRow("rename category") << "rename" << true;
    QTest::addRow("grade by key") << "grade" << false;
    QTest::addRow("undo grade") << "acNoteUndoGrade" << false;
}

// A save that fails in any command is shown as an error and never reaches
// the event loop's last resort; the window goes on and the next save writes.
void TestDataSafety::failedSaveIsShownWhereTheUserActed()
{
    QFETCH(QString, command);
    Files files;
    files.boxes.errorFails = false;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // Due now, for the review.
    addNote(IdA, QStringLiteral("due"), -1, QStringLiteral("question"));
    Items().Save();
    importQuestionAnswerFileFrom(files.folder.path());
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    // For the review commands, the row titled "due" is focused and A is pressed. For undo, grade 4
    // is also given while writes still work, so there is a grade to take back.
    if (command == QLatin1String("grade") || command == QLatin1String("acNoteUndoGrade")) {
        for (const QModelIndex &row : noteRows(w.notesList())) {
            if (Items().GetTitle(w.notesList().bookmark(row)) == QLatin1String("due"))
                w.notesList().focusRow(row);
        }
        w.notesView()->setFocus();
        QTest::keyClick(w.notesView(), Qt::Key_A);
        if (command == QLatin1String("acNoteUndoGrade"))
            QTest::keyClick(w.notesView(), Qt::Key_4);
    } else {
        const QList<QModelIndex> rows = noteRows(w.notesList());
        w.notesList().selectionModel()->select(QItemSelection(rows.first(), rows.last()),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    }
    w.UpdateActions();
    const QByteArray notes = NotesOnDisk();
    const QByteArray categories = readFile(GetCategoriesFileName());
    // The number of faults that have reached the application's last-resort handler so far. The
    // command under test must not add one.
    const int faults = TApplication::unguardedFaultCount();

    {
        // The command inside this block is expected to fail to write, as the checks after it show.
        // The block ends before the window is closed, so the close can write.
        const FileSizeLimit full(16);
        if (command == QLatin1String("drop")) {
            emit w.categoryView()->notesDropped(AllNode(w.categories()));
        } else if (command == QLatin1String("rename")) {
            action(w, "acCategoryRename")->trigger();
            auto *editor = w.categoryView()->findChild<QLineEdit *>();
            QVERIFY(editor);
            editor->setText(QStringLiteral("renamed"));
            // finishEditing commits the text typed into the category view's in-place editor.
            w.categoryView()->finishEditing();
        } else if (command == QLatin1String("grade"))
            QTest::keyClick(w.notesView(), Qt::Key_4);
        else
            action(w, qPrintable(command))->trigger();
    }

    QCOMPARE(TApplication::unguardedFaultCount(), faults);
    // The report may come as an error box or a warning box, but the first one shown must say Could
    // not write.
    const QStringList told = files.boxes.errors + files.boxes.warnings;
    QVERIFY2(!told.isEmpty() && told.first().contains(QStringLiteral("Could not write")), qPrintable(told.join('|')));
    QCOMPARE(NotesOnDisk(), notes);
    QCOMPARE(readFile(GetCategoriesFileName()), categories);
    // The window goes on: what failed is written by the next save.
    QVERIFY(w.isVisible());
    QVERIFY(action(w, "acNoteLearn")->isEnabled());
    // With writes working again, close succeeds and nothing stays unsaved. This shows that the
    // failed change was kept in memory.
    QVERIFY(w.close());
    QCOMPARE(Items().UnsavedNoteCount(), 0);
    QVERIFY(!CategoriesUnsaved());
}

// A grade whose save fails stays in memory, counted once. The first note reaches 2 iterations, the
// file stays as saved, one note is unsaved and one error is shown. The second key 4 does not grade
// again. Grading the second note with 5 then saves successfully and writes both notes.
void TestDataSafety::failedGradeSaveGradesOnce()
{
    Files files;
    files.boxes.errorFails = false;
    const Bookmark first = addNote(IdA, QStringLiteral("first"), -1, QStringLiteral("q1"));
    addNote(IdA, QStringLiteral("second"), -1, QStringLiteral("q2"));
    Items().Save();
    const QByteArray saved = NotesOnDisk();
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    action(w, "acNoteLearn")->trigger();
    QCOMPARE(Items().GetTitle(w.notesList().bookmark(w.notesList().selectionModel()->currentIndex())),
             QStringLiteral("first"));
    QTest::keyClick(w.notesView(), Qt::Key_A);
    {
        const FileSizeLimit full(64);
        // Twice the same key: the first grades, the second finds no grade button.
        QTest::keyClick(w.notesView(), Qt::Key_4);
        QTest::keyClick(w.notesView(), Qt::Key_4);
    }
    QCOMPARE(files.boxes.errors.size(), 1);
    QCOMPARE(Items().GetIterations(first), 2);
    QCOMPARE(NotesOnDisk(), saved);
    QCOMPARE(Items().UnsavedNoteCount(), 1);
    // The next note is up, its answer held back.
    QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btnShowAnswer"))->isVisible());
    QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btnGrade4"))->isVisible());

    // The next save that succeeds writes the grade that was kept.
    QTest::keyClick(w.notesView(), Qt::Key_A);
    QTest::keyClick(w.notesView(), Qt::Key_5);
    QCOMPARE(Items().UnsavedNoteCount(), 0);
    QCOMPARE(NotesOnDisk().count("Iterations=\"2\""), 2);
}

void TestDataSafety::closingWhenSavesFail_data()
{
    QTest::addColumn<QList<int>>("choices"); // 0 Try Again, 1 Quit Without Saving, 2 Cancel
    QTest::addColumn<bool>("unattended");
    QTest::addColumn<bool>("closes");
    QTest::addRow("cancel") << QList<int> {2} << false << false;
    QTest::addRow("try again, then cancel") << QList<int> {0, 2} << false << false;
    QTest::addRow("quit without saving") << QList<int> {1} << false << true;
    // CloseUnattended asks nothing, so choices is empty and the window closes even though the
    // write fails.
    QTest::addRow("signal: nobody to ask") << QList<int> {} << true << true;
}

void TestDataSafety::closingWhenSavesFail()
{
    QFETCH(QList<int>, choices);
    QFETCH(bool, unattended);
    QFETCH(bool, closes);
    Files files;
    files.boxes.choices = choices;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    const QByteArray saved = readFile(GetItemsFileName());
    const QByteArray options = readFile(GetOptionsFileName());
    TfrmMain w;
    w.show();
    // A change that could not be written when it was made.
    Items().PostponeItem(*Items().Table().begin());
    {
        const FileSizeLimit full(16);
        if (unattended)
            w.CloseUnattended();
        else
            w.close();
    }
    QCOMPARE(w.isVisible(), !closes);
    // One question is asked per choice, because Try Again asks again. So {0, 2} means two
    // questions.
    QCOMPARE(files.boxes.questions.size(), unattended ? 0 : choices.size());
    for (const QString &asked : std::as_const(files.boxes.questions)) {
        QVERIFY2(asked.contains(QStringLiteral("changes to 1 notes")), qPrintable(asked));
        QVERIFY2(asked.contains(QStringLiteral("Could not write the file")), qPrintable(asked));
    }
    // Whatever happened, the files on disk are the last ones saved.
    QCOMPARE(readFile(GetItemsFileName()), saved);
    QCOMPARE(readFile(GetOptionsFileName()), options);
    if (!closes) {
        // Still open with the change in memory; once the disk has room, closing writes it.
        QCOMPARE(Items().UnsavedNoteCount(), 1);
        QVERIFY(w.close());
        QVERIFY(readFile(GetItemsFileName()) != saved);
    }
}

void TestDataSafety::readOnlyCollectionIsShownNeverWritten()
{
    // The Options file is removed first, so its absence at the end shows that nothing was written.
    // The test is skipped when the folder cannot be made read-only.
    Files files;
    addNote(IdA, QStringLiteral("due"), -1, QStringLiteral("question?"));
    addNote(TrashCategoryId, QStringLiteral("trashed"), 1);
    Items().Save();
    const QByteArray saved = readFile(GetItemsFileName());
    QFile::remove(GetOptionsFileName());
    if (!makeReadOnly(files.folder.path()))
        QSKIP("this process can neither mount nor change permissions");
    // qScopeGuard runs makeWritable however the test function returns, a failed QVERIFY included,
    // so the temporary folder can still be removed.
    const auto writable = qScopeGuard([&files] { makeWritable(files.folder.path()); });
    {
        TfrmMain w;
        w.show();
        QVERIFY(IsCollectionReadOnly());
        QVERIFY(w.findChild<QLabel *>(QStringLiteral("lblReadOnly"))->isVisible());
        SelectCategory(w.categories(), IdA);
        w.UpdateActions();
        // Every action that would change the collection must be disabled.
        for (const char *name :
             {"acNoteNew", "acNoteEdit", "acNoteDelete", "acNotePostpone", "acNoteRestart", "acCategoryAdd",
              "acCategoryRename", "acCategoryDelete", "acFileImport", "acFileRestore"})
            QVERIFY2(!action(w, name)->isEnabled(), name);
        // Reviewing shows the note and its answer, but there is no grading.
        action(w, "acNoteLearn")->trigger();
        QTest::keyClick(w.notesView(), Qt::Key_A);
        QVERIFY(w.notePane()->toPlainText().contains(QStringLiteral("due note")));
        QVERIFY(!w.findChild<QPushButton *>(QStringLiteral("btnGrade4"))->isVisible());
        QVERIFY(w.findChild<QPushButton *>(QStringLiteral("btnSkip"))->isVisible());
        QVERIFY(w.close());
    }
    // No error box, the table unchanged byte for byte, and neither the Options file nor the lock
    // file created.
    QCOMPARE(files.boxes.errors, QStringList());
    QCOMPARE(readFile(GetItemsFileName()), saved);
    QVERIFY(!QFile::exists(GetOptionsFileName()));
    QVERIFY(!QFile::exists(GetLockFileName()));
}

void TestDataSafety::lockedCollectionOffersReadOnlyOrQuit_data()
{
    QTest::addColumn<int>("choice"); // 0 Open Read-Only, 1 Quit
    QTest::addRow("open read-only") << 0;
    QTest::addRow("quit") << 1;
}

void TestDataSafety::lockedCollectionOffersReadOnlyOrQuit()
{
    QFETCH(int, choice);
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    files.boxes.choices = {choice};
    {
        // The other process holds the lock only until its destructor runs at the end of this
        // block.
        const LockInAnotherProcess other;
        if (choice == 1) {
            // Choosing Quit makes the window's constructor throw StartCancelled.
            QVERIFY_THROWS_EXCEPTION(StartCancelled, TfrmMain window);
        } else {
            TfrmMain w;
            QVERIFY(IsCollectionReadOnly());
            QCOMPARE(Items().Table().count(), 3);
            QVERIFY(w.close());
        }
        QCOMPARE(files.boxes.questions.size(), 1);
        const QString asked = files.boxes.questions[0];
        // The question names this host and the other process's id.
        QVERIFY2(asked.startsWith(QStringLiteral("This collection is open in Ravelstock on %1 (process %2) since ")
                                      .arg(QSysInfo::machineHostName())
                                      .arg(other.pid())),
                 qPrintable(asked));
    }
    // Once the other copy is gone, the collection is ours to write.
    files.boxes.questions.clear();
    TfrmMain w;
    QVERIFY(!IsCollectionReadOnly());
    QVERIFY(files.boxes.questions.isEmpty());
    // Within one process too, a second window of the same collection finds it taken.
    files.boxes.choices = {1};
    // w still holds the lock, so a second window in this process is asked, answers Quit (choice 1)
    // and throws.
    QVERIFY_THROWS_EXCEPTION(StartCancelled, TfrmMain second);
}

// Counts snapshots at each moment. There is one after the first save of the day and none more for
// the second save. One more comes before the import, holding the three earlier notes. A close with
// an empty Trash adds none. A close after a note was moved to the Trash an hour later adds the
// third.
void TestDataSafety::snapshotsAtTheirMoments()
{
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    importQuestionAnswerFileFrom(files.folder.path());
    // Reset again after the setup's saves, so that the window's first save counts as the day's
    // first.
    ResetSnapshotDayForTesting();
    {
        TfrmMain w;
        w.show();
        // The first save of the day keeps the collection as it was before it.
        Items().Save();
        QCOMPARE(ListSnapshots().size(), size_t(1));
        Items().Save();
        QCOMPARE(ListSnapshots().size(), size_t(1));
        // Before an import.
        action(w, "acFileImport")->trigger();
        QCOMPARE(ListSnapshots().size(), size_t(2));
        QCOMPARE(ListSnapshots().front().noteCount, 3);
        // Before the Trash is emptied, and only when there is something in it.
        QVERIFY(w.close());
        QCOMPARE(ListSnapshots().size(), size_t(2));
    }
    Items().CreateTable();
    TfrmMain again;
    // One hour later on the same day, so the first-save snapshot is not taken again. The third
    // snapshot comes only from the close.
    SetNowForTesting(Wednesday + 1.0 / 24);
    Items().SetCategoryId(*Items().Table().begin(), TrashCategoryId);
    Items().Save();
    QVERIFY(again.close());
    QCOMPARE(ListSnapshots().size(), size_t(3));
    QCOMPARE(ListSnapshots().front().noteCount, 4);
    // Three rows remain after the close, out of the four that the newest snapshot holds.
    QCOMPARE(rowsIn(readFile(GetItemsFileName())), 3);
}

void TestDataSafety::restoreFromBackupBringsTheCollectionBack()
{
    Files files;
    ThreeSavedNotes(QStringLiteral("a"), IdA);
    // Taken while the collection has three notes and one category under All.
    TakeSnapshot();
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    // Later: a note deleted for good, a category added.
    Items().DeleteItem(*Items().Table().begin());
    Items().Save();
    // Deleting the note for good and saving leaves a journal file beside the table.
    QVERIFY(QFile::exists(GetItemsJournalFileName()));
    action(w, "acCategoryAdd")->trigger();
    QCOMPARE(w.categories().rowCount(AllNode(w.categories())), 2);

    // answer true confirms the restore question. The dialog runner picks the first snapshot in
    // lvSnapshots and rejects any other dialog.
    files.boxes.answer = true;
    SetDialogRunner([](QDialog &d) {
        auto *view = d.findChild<QTreeView *>(QStringLiteral("lvSnapshots"));
        if (!view)
            return int(QDialog::Rejected);
        // The newest is the one just taken.
        view->selectionModel()->setCurrentIndex(view->model()->index(0, 0),
                                                QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return int(QDialog::Accepted);
    });
    action(w, "acFileRestore")->trigger();
    // Resets the runner, so any later dialog in this test is rejected.
    SetDialogRunner([](QDialog &) { return int(QDialog::Rejected); });

    QCOMPARE(files.boxes.questions.size(), 1);
    QCOMPARE(Items().Table().count(), 3);
    QCOMPARE(w.categories().rowCount(AllNode(w.categories())), 1);
    QCOMPARE(rowsIn(readFile(GetCategoriesFileName())), 1);
    // The category focused before is gone again: All takes the focus.
    QCOMPARE(FocusedCategoryId(w.categories()), QString());
    QVERIFY(files.boxes.warnings.isEmpty());
    // The collection as it was before the restore is a snapshot of its own,
    // its journal folded in, and the lock still holds.
    QCOMPARE(ListSnapshots().front().noteCount, 2);
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    QVERIFY(!QFile::exists(ListSnapshots().front().folder + QStringLiteral("Items.xml.journal")));
    files.boxes.choices = {1};
    QVERIFY_THROWS_EXCEPTION(StartCancelled, TfrmMain second);
    SelectCategory(w.categories(), IdA);
    QCOMPARE(noteRows(w.notesList()).size(), 3);
    // The restored tables are what the program knows: its next save is an ordinary one.
    Items().Save();
    QVERIFY(filesBeside(GetItemsFileName(), QStringLiteral("changed-elsewhere")).isEmpty());
    QCOMPARE(rowsIn(readFile(GetItemsFileName())), 3);
}

void TestDataSafety::windowComesBackOnScreen_data()
{
    // Rectangles are placed relative to the primary screen's available area. When kept is true,
    // OnSomeScreen must return the rectangle unchanged. Otherwise it must move it wholly inside
    // that area.
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("kept");
    QTest::addRow("on the screen") << QRect(screen.topLeft() + QPoint(10, 10), QSize(300, 200)) << true;
    QTest::addRow("partly off the right edge") << QRect(screen.right() - 100, 20, 400, 300) << true;
    QTest::addRow("on a screen unplugged since") << QRect(screen.right() + 500, 40, 400, 300) << false;
    QTest::addRow("far above") << QRect(20, -5000, 400, 300) << false;
    QTest::addRow("larger than the screen, elsewhere") << QRect(-9000, -9000, screen.width() * 2, 300) << false;
}

void TestDataSafety::windowComesBackOnScreen()
{
    QFETCH(QRect, stored);
    QFETCH(bool, kept);
    const QRect placed = OnSomeScreen(stored);
    if (kept) {
        QCOMPARE(placed, stored);
        return;
    }
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    QVERIFY(screen.contains(placed));
    // The height is kept when it fits and clipped to the screen otherwise. For example, the last
    // row keeps 300 on any screen at least 300 tall.
    QCOMPARE(placed.height(), std::min(stored.height(), screen.height()));
}

void TestDataSafety::notesAddedInTheEditorSurviveAKill()
{
    // Runs this same test binary as a child with --add-notes-then-wait on a fresh folder, which
    // main routes to addNotesThenWait. Once the child says closed it is killed. A new window in
    // this process must then find both notes and each note's content file.
    AppFolderFixture folder;
    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    child.setArguments({QStringLiteral("--add-notes-then-wait"), folder.path()});
    child.start();
    QVERIFY(child.waitForStarted());
    // The child says so once its editor is closed with Esc; then it dies without any shut-down.
    QVERIFY(child.waitForReadyRead(20000));
    QCOMPARE(child.readLine().trimmed(), QByteArray("closed"));
    child.kill();
    QVERIFY(child.waitForFinished());

    // Window state starts afresh before a window opens the collection the child left.
    StartWindowTest();
    Options().ShowWelcomeDialog = false;
    TfrmMain again;
    QStringList titles;
    for (const Bookmark b : Items().Table())
        titles << Items().GetTitle(b);
    QCOMPARE(titles, (QStringList {"first", "second"}));
    for (const Bookmark b : Items().Table())
        QVERIFY(QFile::exists(Items().ContentFileName(b)));
}

void TestDataSafety::gradesSurviveAKillAndTheCloseFoldsThemIn()
{
    Files files;
    for (const char *title : {"first", "second", "third"})
        addNote(IdA, QLatin1String(title), -1, QStringLiteral("question of ") + QLatin1String(title));
    // The table bytes after Compact are kept, so they can be compared once the child is gone.
    Items().Compact();
    const QByteArray table = readFile(GetItemsFileName());

    QProcess child;
    child.setProgram(QCoreApplication::applicationFilePath());
    // The child is this binary again, started with --grade-notes-then-wait on the same folder.
    child.setArguments({QStringLiteral("--grade-notes-then-wait"), files.folder.path()});
    child.start();
    QVERIFY(child.waitForStarted());
    // The child names each note as its grade is taken, then dies without any shut-down.
    QMap<QString, int> grades;
    // Reads one "title grade" line per note until "graded". canReadLine comes first, because
    // several lines may arrive in one read.
    for (;;) {
        QVERIFY(child.canReadLine() || child.waitForReadyRead(20000));
        const QByteArray line = child.readLine().trimmed();
        if (line == "graded")
            break;
        const QList<QByteArray> words = line.split(' ');
        QCOMPARE(words.size(), 2);
        grades.insert(QString::fromUtf8(words[0]), words[1].toInt());
    }
    child.kill();
    QVERIFY(child.waitForFinished());
    QCOMPARE(grades.size(), 3);
    // The grades went to the journal; the table is as it was.
    QCOMPARE(readFile(GetItemsFileName()), table);
    QVERIFY(QFile::exists(GetItemsJournalFileName()));

    StartWindowTest();
    Options().ShowWelcomeDialog = false;
    {
        TfrmMain again;
        // Opening the collection again must give every note the grade the child reported for its
        // title, from the journal alone.
        for (const Bookmark b : Items().Table()) {
            const NoteRecord &r = Items().Table().record(b);
            QCOMPARE(r.lastGrade, grades.value(r.title));
            QCOMPARE(r.iterations, 2);
            QVERIFY(r.dueDate > Wednesday);
        }
        QVERIFY(again.close());
    }
    // Closed normally, Items.xml alone holds every grade.
    QVERIFY(!QFile::exists(GetItemsJournalFileName()));
    const QByteArray closed = readFile(GetItemsFileName());
    for (auto it = grades.cbegin(); it != grades.cend(); ++it)
        QVERIFY(closed.contains(QStringLiteral("Title=\"%1\" ").arg(it.key()).toUtf8()));
    QCOMPARE(closed.count("Iterations=\"2\""), 3);
}

namespace {

// The child of gradesSurviveAKillAndTheCloseFoldsThemIn: reviews the three
// due questions of "a" on the keys, naming each note and its grade.
int gradeNotesThenWait(const QString &folder)
{
    SetAppFolderForTesting(folder);
    SetNowForTesting(Wednesday);
    TfrmMain w;
    w.show();
    SelectCategory(w.categories(), IdA);
    action(w, "acNoteLearn")->trigger();
    // Grades 5, 3 and 4 in the order the review shows the notes. After A and the grade key, the
    // graded note must have 2 iterations. Otherwise the child exits with 1, and the parent then
    // waits in vain for the line.
    for (const auto &[key, grade] : {std::pair {Qt::Key_5, 5}, std::pair {Qt::Key_3, 3}, std::pair {Qt::Key_4, 4}}) {
        const Bookmark b = w.notesList().bookmark(w.notesList().selectionModel()->currentIndex());
        const QString title = Items().GetTitle(b);
        QTest::keyClick(w.notesView(), Qt::Key_A);
        QTest::keyClick(w.notesView(), key);
        if (Items().GetIterations(b) != 2)
            return 1;
        // Flushed after each line, because stdout to a pipe is fully buffered and the parent reads
        // these lines before it kills the child.
        std::printf("%s %d\n", qPrintable(title), grade);
        std::fflush(stdout);
    }
    std::fputs("graded\n", stdout);
    std::fflush(stdout);
    // Waits forever. The parent's kill ends the process, so no shutdown code runs.
    for (;;)
        ::pause();
}

// The child of notesAddedInTheEditorSurviveAKill: adds two notes in the
// editor, leaves it with Esc, says so and waits to be killed.
int addNotesThenWait(const QString &folder)
{
    SetAppFolderForTesting(folder);
    CreateAppFolders();
    Options().ShowWelcomeDialog = false;
    Options().Save();
    TfrmMain w;
    w.show();
    // The runner drives the editor. It types each title, presses Add, then Esc, and returns the
    // editor's result as the dialog's.
    SetDialogRunner([](QDialog &d) {
        auto *editor = qobject_cast<TAddItemsDialog *>(&d);
        if (!editor)
            return int(QDialog::Rejected);
        editor->show();
        for (const char *text : {"first", "second"}) {
            editor->rveNote->setFocus();
            QTest::keyClicks(editor->rveNote, QLatin1String(text));
            editor->btnAdd->click();
        }
        QTest::keyClick(editor->rveNote, Qt::Key_Escape);
        return editor->result();
    });
    // trigger returns only after the runner has finished, so "closed" is printed after both notes
    // were added.
    action(w, "acNoteNew")->trigger();
    std::fputs("closed\n", stdout);
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

// A run with one of the two options and a folder plays that child scenario in place of the tests.
// argc of 3 means program, option and folder. Any other run executes the test class with the
// command-line arguments.
int main(int argc, char **argv)
{
    TApplication app(argc, argv);
    if (argc == 3 && qstrcmp(argv[1], "--add-notes-then-wait") == 0)
        return addNotesThenWait(QFile::decodeName(argv[2]));
    if (argc == 3 && qstrcmp(argv[1], "--grade-notes-then-wait") == 0)
        return gradeNotesThenWait(QFile::decodeName(argv[2]));
    TestDataSafety test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_data_safety.moc"
