/*
 * Drives the main window through key presses and actions and checks the review that results: which
 * controls the button bar shows, how a grade reaches the notes table and the file on disk, undo of
 * a grade, the status-bar counts, and the map from captions to keys. Each test builds a Files
 * fixture, adds notes with addNote, and only then constructs a Window, whose base writes those
 * notes before the window reads them, so notes added later are not seen at start. The message
 * boxes are captured in files.boxes, so questions and information texts are compared as strings,
 * and boxes.choices answers a question in advance.
 */
#include "application.h"
#include "categories.h"
#include "category_view.h"
#include "designed_widgets.h"
#include "main_window.h"
#include "message_boxes.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "notes_list_view.h"
#include "notes_on_disk.h"
#include "options.h"
#include "paths.h"
#include "review_keys.h"
#include "test_notes_list_fixture.h"
#include "window_files_fixture.h"

#include <QAction>
#include <QApplication>
#include <QLocale>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>

#include <cmath>

class TestReview : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls init before and cleanup after every test function, once for each data row, so
    // every row starts from a fresh window test and leaves no dialog runner behind for the next.
    void init() { StartWindowTest(); }
    void cleanup() { SetDialogRunner({}); }

    void wholeReviewRunsOnTheKeys_data();
    void wholeReviewRunsOnTheKeys();
    void reviewKeys_data();
    void reviewKeys();
    void reviewKeysFollowTheCaptions_data();
    void reviewKeysFollowTheCaptions();
    void gradeIsOnDiskBeforeTheNextNoteShows();
    void learnTakesTheKeysAwayFromTheCategories();
    void nothingDueTellsWhenAndOffersLearnAhead_data();
    void nothingDueTellsWhenAndOffersLearnAhead();
    void undoGradePutsTheScheduleBack_data();
    void undoGradePutsTheScheduleBack();
    void todayCountsFollowTheReview();
    void failedQuestionComesBackAfterTheOthers();
    void skipOnTheOnlyDueNoteShowsItAgain();
    void learnAheadGradesANoteDueTomorrow();
    void trashDisablesLearnButKeepsTheButtons();
    void barLayout();
};

namespace {

// The id of category "a", the one category the fixture adds besides All; Window selects it unless
// told otherwise.
const QString IdA = QStringLiteral("aaaaaaaaaa");

// The data folder with category "a" under All and the clock on Wednesday;
// notes are added by each test.
struct Files : WindowFiles
{
    Files() : WindowFiles({{QStringLiteral("a"), IdA}}, false) { boxes.warningFails = true; }
};

// The notes added so far, written before the window reads them.
struct SavedNotes
{
    // Items() holds what addNote has put in so far; saving here writes it to the data folder the
    // Files fixture prepared.
    SavedNotes() { Items().Save(); }
};

// The main window on the saved notes, shown and active so that shortcuts
// reach it.
struct Window : SavedNotes
{
    // As a member it is constructed after the SavedNotes base, so the window reads a file that
    // already holds the test's notes.
    TfrmMain w;

    // An empty id is what the "all" rows pass; the messages then speak of all notes instead of
    // this category.
    explicit Window(const QString &categoryId = IdA)
    {
        w.show();
        w.activateWindow();
        // QVERIFY returns from the constructor on failure, so a window that never becomes active
        // is left without a selected category, the test already marked failed.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        SelectCategory(w.categories(), categoryId);
    }

    // Both look children up by object name; findChild gives null when no child has that name.
    QPushButton *button(const char *name) const { return w.findChild<QPushButton *>(QLatin1String(name)); }
    QAction *action(const char *name) const { return w.findChild<QAction *>(QLatin1String(name)); }

    // The names of the bar's visible controls, in the bar's order.
    QStringList visibleControls() const
    {
        QStringList out;
        // Only direct children of the panel count, listed in the order the panel holds them.
        for (QWidget *control : w.buttonPanel()->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            // isVisible is true only when the widget and all its parents are shown, which is why
            // the window is shown before any bar is read.
            if (control->isVisible())
                out << control->objectName();
        }
        return out;
    }

    // The display text of the current row, which is the note's title; with no current row the
    // index is invalid and the title comes back empty.
    QString focusedTitle() const { return w.notesView()->currentIndex().data().toString(); }
    Bookmark focusedNote() const { return w.notesList().bookmark(w.notesView()->currentIndex()); }
    void select(Bookmark b) { SelectNoteById(w.notesList(), Items().GetUniqueId(b)); }
};

// The four bar states: a due note with a question, a due plain note, a question whose answer is on
// view, and a note that is not due.
const QStringList QuestionDue {QStringLiteral("btnShowAnswer"), QStringLiteral("btnSkip")};
const QStringList PlainDue {QStringLiteral("btnLearn"), QStringLiteral("btnSkip")};
const QStringList AnswerShown {QStringLiteral("lblGradeAnswer"), QStringLiteral("btnGrade1"),
                               QStringLiteral("btnGrade2"),      QStringLiteral("btnGrade3"),
                               QStringLiteral("btnGrade4"),      QStringLiteral("btnGrade5")};
const QStringList NotDue {QStringLiteral("btnLearnAhead")};

bool isBold(const QModelIndex &row)
{
    // A row without a font in FontRole gives a default font, which is not bold.
    return qvariant_cast<QFont>(row.data(Qt::FontRole)).bold();
}

} // namespace

void TestReview::wholeReviewRunsOnTheKeys_data()
{
    // The same review run for category "a" and for All; only the closing message differs.
    QTest::addColumn<QString>("categoryId");
    QTest::addColumn<QString>("message");
    QTest::addRow("category") << IdA
                              << QStringLiteral("You have already learned all notes in this category, due for today!");
    QTest::addRow("all") << QString() << QStringLiteral("You have already learned all notes due for today!");
}

// Five due notes, the third focused: Learn starts at the fourth and the
// review wraps round to the third, every grade written at once; then Learn
// has nothing left. Questions are answered with A and a digit, plain notes
// with L; the keys go to the list and to both panes in turn.
void TestReview::wholeReviewRunsOnTheKeys()
{
    QFETCH(QString, categoryId);
    QFETCH(QString, message);
    Files files;
    QList<Bookmark> notes;
    // The third argument is the due date in days from the fixture's clock: 0 is due now, -3 three
    // days overdue, 1 tomorrow. Note n2 has no question and so is a plain note.
    for (int i = 1; i <= 5; ++i) {
        const QString question = i == 2 ? QString() : QStringLiteral("question %1").arg(i);
        notes << addNote(IdA, QStringLiteral("n%1").arg(i), i == 5 ? -3 : 0, question);
    }
    addNote(IdA, QStringLiteral("later"), 1, QStringLiteral("not yet"));
    Window window(categoryId);
    TfrmMain &w = window.w;
    window.select(notes[2]);
    QCOMPARE(window.visibleControls(), QuestionDue);

    // A digit before the answer is shown grades nothing.
    QTest::keyClick(w.notesView(), Qt::Key_3);
    // A fresh note has one iteration; a grade takes it to two.
    QCOMPARE(Items().GetIterations(notes[2]), 1);
    QCOMPARE(window.visibleControls(), QuestionDue);

    // Ctrl+L starts Learn; the loop stops at the first note that is not due, or after ten steps so
    // a review that never ends fails instead of hanging.
    QTest::keyClick(w.notesView(), Qt::Key_L, Qt::ControlModifier);
    QStringList visited;
    int step = 0;
    while (Items().IsDue(window.focusedNote()) && step < 10) {
        const Bookmark b = window.focusedNote();
        visited << window.focusedTitle();
        // The key target turns through the list, the question pane and the note pane, step 0 to
        // the list, 1 to the question pane, 2 to the note pane, then round again.
        QWidget *target = step % 3 == 0 ? static_cast<QWidget *>(w.notesView())
            : step % 3 == 1             ? w.questionPane()
                                        : w.notePane();
        // The file is read before each grade to show that the grade alone changed it.
        const QByteArray fileBefore = NotesOnDisk();
        // Grades run 3, 4, 5, 3, 4: n4 gets 3 from the list, n5 gets 4 from the question pane, n1
        // gets 5 from the note pane, n2 is plain and takes L, and n3 gets 4.
        const int grade = 3 + step % 3;
        // Only a note with a question shows the question pane; a plain note goes to the other
        // branch.
        if (w.questionPane()->isVisible()) {
            QCOMPARE(window.visibleControls(), QuestionDue);
            // The note pane stays empty until A shows the answer; the note text addNote writes is
            // the title followed by " note".
            QCOMPARE(w.notePane()->toPlainText(), QString());
            QTest::keyClick(target, Qt::Key_A);
            QCOMPARE(window.visibleControls(), AnswerShown);
            QCOMPARE(w.notePane()->toPlainText(), window.focusedTitle() + QStringLiteral(" note"));
            QTest::keyClick(target, Qt::Key(Qt::Key_0 + grade));
            QCOMPARE(Items().Table().record(b).lastGrade, grade);
        } else {
            QCOMPARE(window.visibleControls(), PlainDue);
            QTest::keyClick(target, Qt::Key_L);
            // Marking a plain note learned records grade 4.
            QCOMPARE(Items().Table().record(b).lastGrade, 4);
        }
        // Each graded note goes from one iteration to two, and the file changes with it.
        QCOMPARE(Items().GetIterations(b), 2);
        QVERIFY(NotesOnDisk() != fileBefore);
        ++step;
    }
    QCOMPARE(visited,
             (QStringList {QStringLiteral("n4"), QStringLiteral("n5"), QStringLiteral("n1"), QStringLiteral("n2"),
                           QStringLiteral("n3")}));
    // The last graded note stays on view in its new state; no message yet.
    QCOMPARE(window.focusedTitle(), QStringLiteral("n3"));
    // n3 is no longer due, so its bar offers only Learn Ahead, and nothing has been said yet.
    QCOMPARE(window.visibleControls(), NotDue);
    QCOMPARE(files.boxes.information, QStringList());
    // The due group still lists all five notes, but none is bold any more, since each has been
    // graded.
    const QModelIndex due = w.notesList().groupRow(GroupDue);
    QCOMPARE(w.notesList().rowCount(due), 5);
    for (int r = 0; r < 5; ++r)
        QVERIFY(!isBold(w.notesList().index(r, 0, due)));
    // All five records on disk carry two iterations.
    QCOMPARE(NotesOnDisk().count("Iterations=\"2\""), 5);

    // Only the note due tomorrow is left: the message says when it falls due.
    w.findChild<QAction *>(QStringLiteral("acNoteLearn"))->trigger();
    // With a note due tomorrow it asks a question instead of giving information; no choice is set,
    // so the question is declined and n3 stays on view.
    QCOMPARE(files.boxes.information, QStringList());
    QCOMPARE(files.boxes.questions.size(), 1);
    QVERIFY2(
        files.boxes.questions.first().startsWith(message + QStringLiteral("\n\nThe next note is due tomorrow at ")),
        qPrintable(files.boxes.questions.first()));
    QCOMPARE(window.focusedTitle(), QStringLiteral("n3"));
}

void TestReview::reviewKeys_data()
{
    // question: whether the target note has a question; revealFirst: press A before the key;
    // controls, iterations and focused: the bar, the target's iteration count and the focused
    // title after the key.
    QTest::addColumn<bool>("question");
    QTest::addColumn<bool>("revealFirst");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QStringList>("controls");
    QTest::addColumn<int>("iterations");
    QTest::addColumn<QString>("focused");
    const int none = Qt::NoModifier;
    const QString target = QStringLiteral("target");
    const QString other = QStringLiteral("other");
    QTest::addRow("space shows the answer")
        << true << false << int(Qt::Key_Space) << none << AnswerShown << 1 << target;
    QTest::addRow("enter shows the answer")
        << true << false << int(Qt::Key_Return) << none << AnswerShown << 1 << target;
    QTest::addRow("keypad enter shows the answer")
        << true << false << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << AnswerShown << 1 << target;
    // A plain note marked learned moves the review on to "other", which has a question, so the bar
    // shows QuestionDue.
    QTest::addRow("space marks learned") << false << false << int(Qt::Key_Space) << none << QuestionDue << 2 << other;
    QTest::addRow("enter marks learned") << false << false << int(Qt::Key_Return) << none << QuestionDue << 2 << other;
    QTest::addRow("a digit grades") << true << true << int(Qt::Key_4) << none << QuestionDue << 2 << other;
    // Only an unmodified digit grades; with Ctrl the answer stays on view and nothing is recorded.
    QTest::addRow("ctrl+digit grades nothing")
        << true << true << int(Qt::Key_4) << int(Qt::ControlModifier) << AnswerShown << 1 << target;
    QTest::addRow("alt+l marks nothing") << false << false << int(Qt::Key_L) << int(Qt::AltModifier) << PlainDue << 1
                                         << target;
    QTest::addRow("meta+s skips nothing")
        << true << false << int(Qt::Key_S) << int(Qt::MetaModifier) << QuestionDue << 1 << target;
    // With all three notes selected the bar shows no control at all.
    QTest::addRow("ctrl+a selects every note")
        << true << false << int(Qt::Key_A) << int(Qt::ControlModifier) << QStringList() << 1 << target;
    // O is the first letter of "other", so the list's search by typing would move to it; focus
    // staying on "target" shows the key went nowhere.
    QTest::addRow("a letter of no button finds no title")
        << false << false << int(Qt::Key_O) << none << PlainDue << 1 << target;
}

// Two due notes, "target" focused; one key press, and what it did.
void TestReview::reviewKeys()
{
    QFETCH(bool, question);
    QFETCH(bool, revealFirst);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QStringList, controls);
    QFETCH(int, iterations);
    QFETCH(QString, focused);
    Files files;
    const Bookmark target = addNote(IdA, QStringLiteral("target"), 0, question ? QStringLiteral("q") : QString());
    addNote(IdA, QStringLiteral("other"), 0, QStringLiteral("q2"));
    // A completed note, five days past its due date with nine iterations, which sits in the
    // completed group.
    addNote(IdA, QStringLiteral("done"), -5, {}, StatusCompleted, 9);
    Window window;
    TfrmMain &w = window.w;
    window.select(target);
    // Focus is set on the list so that the keys the test sends are the keys the review sees.
    w.notesView()->setFocus();
    if (revealFirst)
        QTest::keyClick(w.notesView(), Qt::Key_A);
    QTest::keyClick(w.notesView(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(window.visibleControls(), controls);
    QCOMPARE(Items().GetIterations(target), iterations);
    QCOMPARE(window.focusedTitle(), focused);
    // No review key reaches the category tree's own search, so the selected category is still "a".
    QCOMPARE(FocusedCategoryId(w.categories()), IdA);
    if (key == Qt::Key_A && modifiers == Qt::ControlModifier) {
        // Every note, the closed group's too.
        QVERIFY(!w.notesView()->isExpanded(w.notesList().groupRow(GroupCompleted)));
        QCOMPARE(w.notesList().selectedNoteRows().size(), 3);
    }
}

void TestReview::reviewKeysFollowTheCaptions_data()
{
    QTest::addColumn<QStringList>("captions"); // Mark Learned, Show Answer, Skip, Learn Ahead, Grade 4
    QTest::addColumn<QList<int>>("onView"); // indexes into the captions
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("chosen"); // index into the captions, -1 for none
    // Show Answer and Learn Ahead both mark A; which one A means depends on which is on view.
    const QStringList english = {"Mark Learned (&L)", "Show Answer (&A)", "Skip Note (&S)", "Learn Ahead (&A)", "&4"};
    const QStringList german = {"Als &gelernt markieren", "&Antwort zeigen", "Notiz &überspringen", "Im &Voraus lernen",
                                "&4"};
    const int none = Qt::NoModifier;
    // Space goes to Show Answer when it is on view; the next row gives Enter to Mark Learned; with
    // only Grade 4 on view Space maps to nothing.
    QTest::addRow("space takes show answer") << english << QList<int> {1, 2} << int(Qt::Key_Space) << none << 1;
    QTest::addRow("enter takes mark learned") << english << QList<int> {0, 2} << int(Qt::Key_Return) << none << 0;
    QTest::addRow("space with no default") << english << QList<int> {4} << int(Qt::Key_Space) << none << -1;
    QTest::addRow("a is show answer while it is on view")
        << english << QList<int> {1, 2} << int(Qt::Key_A) << none << 1;
    QTest::addRow("a is learn ahead while it is on view") << english << QList<int> {3} << int(Qt::Key_A) << none << 3;
    // S belongs to Skip, which is not on view here, so nothing is chosen.
    QTest::addRow("a key of a hidden button") << english << QList<int> {1} << int(Qt::Key_S) << none << -1;
    // Shift+S is taken as S, so Skip is chosen.
    QTest::addRow("lower and upper case alike")
        << english << QList<int> {0, 2} << int(Qt::Key_S) << int(Qt::ShiftModifier) << 2;
    QTest::addRow("keypad digit grades nothing")
        << english << QList<int> {4} << int(Qt::Key_4) << int(Qt::KeypadModifier) << -1;
    QTest::addRow("alt is never a review key")
        << english << QList<int> {0} << int(Qt::Key_L) << int(Qt::AltModifier) << -1;
    // In German the keys come from the translated captions: G for Mark Learned, and the row beyond
    // ASCII expects Skip, whose German caption marks a letter outside ASCII; the English L then
    // maps to nothing.
    QTest::addRow("translated key") << german << QList<int> {0, 2} << int(Qt::Key_G) << none << 0;
    QTest::addRow("translated key beyond ascii") << german << QList<int> {0, 2} << int(0xDC) << none << 2;
    QTest::addRow("english key in german") << german << QList<int> {0, 2} << int(Qt::Key_L) << none << -1;
}

// The map from key to command alone, with captions as a translation writes them.
void TestReview::reviewKeysFollowTheCaptions()
{
    QFETCH(QStringList, captions);
    QFETCH(QList<int>, onView);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(int, chosen);
    // Mark Learned carries 4, the grade a plain note records when learned, as
    // wholeReviewRunsOnTheKeys reads back; Grade carries the digit.
    const std::vector<ReviewCommand> commands = {{ReviewAction::MarkLearned, 4},
                                                 {ReviewAction::ShowAnswer},
                                                 {ReviewAction::Skip},
                                                 {ReviewAction::LearnAhead},
                                                 {ReviewAction::Grade, 4}};
    ReviewKeys keys;
    // Command i is paired with caption i, so the caption columns must keep the order of this list.
    for (size_t i = 0; i < commands.size(); ++i)
        keys.add(commands[i], captions[qsizetype(i)]);
    std::vector<ReviewCommand> shown;
    for (const int i : onView)
        shown.push_back(commands[size_t(i)]);
    // A default-constructed command stands for no command, and the map's answer is compared with
    // ==.
    const ReviewCommand expected = chosen < 0 ? ReviewCommand() : commands[size_t(chosen)];
    QVERIFY(keys.commandFor(key, Qt::KeyboardModifiers(modifiers), shown) == expected);
}

// A crash while the next note is read loses no grade: it is written first.
void TestReview::gradeIsOnDiskBeforeTheNextNoteShows()
{
    Files files;
    const Bookmark target = addNote(IdA, QStringLiteral("target"), 0, QStringLiteral("q"));
    addNote(IdA, QStringLiteral("other"), 0, QStringLiteral("q2"));
    Items().Save();
    Window window;
    TfrmMain &w = window.w;
    window.select(target);
    w.notesView()->setFocus();
    QTest::keyClick(w.notesView(), Qt::Key_A);
    QByteArray onDiskWhenShown;
    // Connected after A, so only the change the next note brings to the question pane is caught;
    // the isEmpty check keeps the file as it was at the first such change.
    QObject::connect(w.questionPane()->document(), &QTextDocument::contentsChanged, &w, [&onDiskWhenShown] {
        if (onDiskWhenShown.isEmpty())
            onDiskWhenShown = NotesOnDisk();
    });
    QTest::keyClick(w.notesView(), Qt::Key_4);
    QCOMPARE(window.focusedTitle(), QStringLiteral("other"));
    QCOMPARE(Items().GetIterations(target), 2);
    // The file read as the next question appeared already holds the grade.
    QVERIFY(onDiskWhenShown.contains("Iterations=\"2\""));
}

// At start the category tree has the focus, where A, S and L would pick
// categories by their first letter; Learn hands the keys to the review.
void TestReview::learnTakesTheKeysAwayFromTheCategories()
{
    Files files;
    const Bookmark first = addNote(IdA, QStringLiteral("plain 1"), 0);
    const Bookmark second = addNote(IdA, QStringLiteral("plain 2"), 0);
    Window window;
    TfrmMain &w = window.w;
    w.categoryView()->setFocus();
    // Focus changes arrive through events, so the check waits for them instead of testing at once.
    QTRY_VERIFY(w.categoryView()->hasFocus());
    // Sent to the window, Ctrl+L reaches the Learn shortcut even while the tree has focus, and
    // moves focus to the list.
    QTest::keyClick(&w, Qt::Key_L, Qt::ControlModifier);
    QTRY_VERIFY(w.notesView()->hasFocus());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_L);
    QCOMPARE(Items().GetIterations(first), 2);
    // Back in the tree while the next note waits, the review keys still review.
    w.categoryView()->setFocus();
    QTRY_VERIFY(w.categoryView()->hasFocus());
    QCOMPARE(window.visibleControls(), PlainDue);
    // L sent to the tree still grades the next note and picks no category named with L.
    QTest::keyClick(w.categoryView(), Qt::Key_L);
    QCOMPARE(Items().GetIterations(second), 2);
    QCOMPARE(FocusedCategoryId(w.categories()), IdA);
}

void TestReview::nothingDueTellsWhenAndOffersLearnAhead_data()
{
    QTest::addColumn<bool>("takeLearnAhead");
    QTest::addRow("close") << false;
    QTest::addRow("learn ahead") << true;
}

void TestReview::nothingDueTellsWhenAndOffersLearnAhead()
{
    QFETCH(bool, takeLearnAhead);
    Files files;
    addNote(IdA, QStringLiteral("in a week"), 7);
    // Due 1.25 days on, so the message names tomorrow and its time of day; the notes due in a week
    // and the completed one come later or not at all.
    const Bookmark soon = addNote(IdA, QStringLiteral("tomorrow"), 1.25, QStringLiteral("q"));
    addNote(IdA, QStringLiteral("done"), -5, {}, StatusCompleted, 9);
    // Choice 0 answers the question with its first button, which takes Learn Ahead.
    if (takeLearnAhead)
        files.boxes.choices = {0};
    Window window;
    window.action("acNoteLearn")->trigger();
    // The time in the message is the due time in the locale's short format, so the expected text
    // follows the locale the test runs in.
    const QString time = QLocale().toString(FromDateTime(Items().GetDueDate(soon)).time(), QLocale::ShortFormat);
    QCOMPARE(files.boxes.questions,
             QStringList {QStringLiteral("You have already learned all notes in this category, due for today!\n\n"
                                         "The next note is due tomorrow at %1.")
                              .arg(time)});
    if (takeLearnAhead) {
        QCOMPARE(window.focusedTitle(), QStringLiteral("tomorrow"));
        QCOMPARE(window.visibleControls(), QuestionDue);
    } else {
        // Declined, the bar shows no control.
        QCOMPARE(window.visibleControls(), QStringList());
    }

    // Without an active note there is nothing to offer.
    files.boxes.questions.clear();
    // With every note completed there is no next due date to name, so only the plain information
    // is given.
    for (const Bookmark b : Items().Table())
        Items().Table().record(b).status = StatusCompleted;
    SelectCategory(window.w.categories(), QString());
    window.action("acNoteLearn")->trigger();
    QCOMPARE(files.boxes.questions, QStringList());
    QCOMPARE(files.boxes.information,
             QStringList {QStringLiteral("You have already learned all notes due for today!")});
}

void TestReview::undoGradePutsTheScheduleBack_data()
{
    // grade is the digit pressed for a question and unused for a plain note; iterations is the
    // count the note starts with.
    QTest::addColumn<bool>("question");
    QTest::addColumn<int>("grade");
    QTest::addColumn<int>("iterations");
    QTest::addRow("fail") << true << 1 << 3;
    QTest::addRow("pass") << true << 4 << 3;
    QTest::addRow("perfect") << true << 5 << 1;
    QTest::addRow("learned") << false << 0 << 2;
    // The rows named "completes" start at eight iterations; the check after the grade accepts a
    // changed status as well as a changed count.
    QTest::addRow("completes") << true << 3 << 8;
    QTest::addRow("plain completes") << false << 0 << 8;
}

// Graded from the keys and undone with Ctrl+Z: the record is the one before
// the grade, bit for bit, written, and the note is on view, due again.
void TestReview::undoGradePutsTheScheduleBack()
{
    QFETCH(bool, question);
    QFETCH(int, grade);
    QFETCH(int, iterations);
    Files files;
    // Due six hours ago, so Learn starts with it; "next" is what the review moves on to.
    const Bookmark note = addNote(IdA, QStringLiteral("graded"), -0.25, question ? QStringLiteral("q") : QString(),
                                  StatusActive, iterations);
    addNote(IdA, QStringLiteral("next"), 0, QStringLiteral("q2"));
    {
        // Odd values that a new schedule would not reproduce, so a restored record can only match
        // by being restored.
        NoteRecord &r = Items().Table().record(note);
        r.easiness = 2.36;
        r.lastInterval = 17;
        r.lastGrade = 2;
        r.clear(ColLastGrade); // a column the file left out stays left out
    }
    Window window;
    TfrmMain &w = window.w;
    QAction *undo = window.action("acNoteUndoGrade");
    // Undo is offered only after a grade.
    QVERIFY(!undo->isEnabled());
    // A copy, taken before Learn, to compare with after undo.
    const NoteRecord before = Items().Table().record(note);
    window.action("acNoteLearn")->trigger();
    QCOMPARE(window.focusedTitle(), QStringLiteral("graded"));
    if (question) {
        QTest::keyClick(w.notesView(), Qt::Key_A);
        QTest::keyClick(w.notesView(), Qt::Key(Qt::Key_0 + grade));
    } else {
        QTest::keyClick(w.notesView(), Qt::Key_L);
    }
    QVERIFY(Items().Table().record(note).iterations != before.iterations
            || Items().Table().record(note).status != before.status);
    QCOMPARE(window.focusedTitle(), QStringLiteral("next"));
    QVERIFY(undo->isEnabled());
    // The undo text names the note it will restore.
    QCOMPARE(undo->text(), QStringLiteral("&Undo Grade \"graded\""));

    // Sent to the window, so the shortcut works wherever the focus is.
    QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
    const NoteRecord &after = Items().Table().record(note);
    QCOMPARE(after.dueDate, before.dueDate);
    QCOMPARE(after.easiness, before.easiness);
    QCOMPARE(after.iterations, before.iterations);
    QCOMPARE(after.lastGrade, before.lastGrade);
    QCOMPARE(after.status, before.status);
    QCOMPARE(after.lastInterval, before.lastInterval);
    // present records which columns the file held; the column cleared above must stay absent after
    // undo.
    QCOMPARE(after.present, before.present);
    // Nothing unsaved is left: the undo is written to disk at once.
    QCOMPARE(Items().UnsavedNoteCount(), 0);
    QCOMPARE(window.focusedTitle(), QStringLiteral("graded"));
    QCOMPARE(window.visibleControls(), question ? QuestionDue : PlainDue);
    // One grade is undone; there is no second step to take.
    QVERIFY(!undo->isEnabled());
}

// The status bar follows grades and deletions, and a restart keeps what
// was reviewed today.
void TestReview::todayCountsFollowTheReview()
{
    Files files;
    // Three notes due now, one tomorrow, and one in the trash, which no count includes.
    for (int i = 0; i < 3; ++i)
        addNote(IdA, QStringLiteral("due %1").arg(i), 0);
    addNote(IdA, QStringLiteral("tomorrow"), 1);
    addNote(TrashCategoryId, QStringLiteral("thrown away"), 0);
    auto counts = [](const TfrmMain &w) { return w.findChild<QLabel *>(QStringLiteral("lblTodayCounts"))->text(); };
    {
        Window window;
        TfrmMain &w = window.w;
        QCOMPARE(counts(w), QStringLiteral("Due now: 3 · Reviewed today: 0 · Due tomorrow: 1"));
        window.action("acNoteLearn")->trigger();
        // Grading the first due note moves one from "Due now" to "Reviewed today".
        QTest::keyClick(w.notesView(), Qt::Key_L);
        QCOMPARE(counts(w), QStringLiteral("Due now: 2 · Reviewed today: 1 · Due tomorrow: 1"));
        // Delete acts on the note now on view, the next due one, so only the due count falls.
        QTest::keyClick(w.notesView(), Qt::Key_Delete);
        QCOMPARE(counts(w), QStringLiteral("Due now: 1 · Reviewed today: 1 · Due tomorrow: 1"));
        QVERIFY(w.close());
    }
    // A new window, not shown, reads the counts back from the file; the reviewed count has
    // survived the restart.
    TfrmMain again;
    QCOMPARE(counts(again), QStringLiteral("Due now: 1 · Reviewed today: 1 · Due tomorrow: 1"));
}

void TestReview::failedQuestionComesBackAfterTheOthers()
{
    Files files;
    const Bookmark first = addNote(IdA, QStringLiteral("first"), 0, QStringLiteral("q1"));
    addNote(IdA, QStringLiteral("second"), 0, QStringLiteral("q2"));
    addNote(IdA, QStringLiteral("third"), 0, QStringLiteral("q3"));
    Window window;
    TfrmMain &w = window.w;
    window.action("acNoteLearn")->trigger();
    QCOMPARE(window.focusedTitle(), QStringLiteral("first"));
    QTest::keyClick(w.notesView(), Qt::Key_A);
    // Grade 1 restarts the note: back to one iteration, due ten minutes after the clock, ten of
    // the 1440 minutes in a day.
    QTest::keyClick(w.notesView(), Qt::Key_1);
    // Restarted: due again in ten minutes, and its row keeps inviting a review.
    QCOMPARE(Items().GetIterations(first), 1);
    QVERIFY(std::abs(Items().GetDueDate(first) - (Wednesday + 10.0 / 1440)) < 1e-9);
    // Its row, first in the due group, is still bold.
    QVERIFY(isBold(w.notesList().index(0, 0, w.notesList().groupRow(GroupDue))));
    QVERIFY(NotesOnDisk().contains("LastGrade=\"1\""));

    QStringList visited;
    // The other two come first; only then does the failed note return, with its question shown and
    // the answer hidden.
    for (int i = 0; i < 2; ++i) {
        visited << window.focusedTitle();
        QTest::keyClick(w.notesView(), Qt::Key_A);
        QTest::keyClick(w.notesView(), Qt::Key_4);
    }
    QCOMPARE(visited, (QStringList {QStringLiteral("second"), QStringLiteral("third")}));
    QCOMPARE(window.focusedTitle(), QStringLiteral("first"));
    QVERIFY(w.questionPane()->isVisible());
    QCOMPARE(w.questionPane()->toPlainText(), QStringLiteral("q1"));
    QCOMPARE(w.notePane()->toPlainText(), QString());
    QCOMPARE(window.visibleControls(), QuestionDue);

    QTest::keyClick(w.notesView(), Qt::Key_A);
    QTest::keyClick(w.notesView(), Qt::Key_4);
    // Passed this time, it reaches two iterations and is no longer due.
    QCOMPARE(Items().GetIterations(first), 2);
    QCOMPARE(window.visibleControls(), NotDue);
}

void TestReview::skipOnTheOnlyDueNoteShowsItAgain()
{
    Files files;
    const Bookmark only = addNote(IdA, QStringLiteral("only"), 0, QStringLiteral("the question"));
    // A note due tomorrow, so the skipped note is the only one Learn can show.
    addNote(IdA, QStringLiteral("tomorrow"), 1, QStringLiteral("later"));
    Window window;
    TfrmMain &w = window.w;
    const QByteArray fileBefore = NotesOnDisk();
    const TDateTime dueBefore = Items().GetDueDate(only);
    window.action("acNoteLearn")->trigger();
    QCOMPARE(window.focusedTitle(), QStringLiteral("only"));

    QCOMPARE(window.visibleControls(), QuestionDue);

    // Skipped from the list and from the question pane: shown again each time.
    for (QWidget *target : {static_cast<QWidget *>(w.notesView()), static_cast<QWidget *>(w.questionPane())}) {
        QTest::keyClick(target, Qt::Key_S);
        QCOMPARE(window.focusedTitle(), QStringLiteral("only"));
        QCOMPARE(w.notesList().selectionModel()->selectedRows().size(), 1);
        QCOMPARE(w.questionPane()->toPlainText(), QStringLiteral("the question"));
        QCOMPARE(w.notePane()->toPlainText(), QString());
        QCOMPARE(window.visibleControls(), QuestionDue);
    }
    // Skipping changes neither the due date nor the file.
    QCOMPARE(Items().GetDueDate(only), dueBefore);
    QCOMPARE(NotesOnDisk(), fileBefore);
}

void TestReview::learnAheadGradesANoteDueTomorrow()
{
    Files files;
    const Bookmark tomorrow = addNote(IdA, QStringLiteral("tomorrow"), 1, QStringLiteral("early"));
    // A completed note, forty days past its due date with nine iterations.
    const Bookmark done = addNote(IdA, QStringLiteral("done"), -40, {}, StatusCompleted, 9);
    Window window;
    TfrmMain &w = window.w;

    // A completed note offers Learn Ahead, but it does nothing.
    window.select(done);
    QCOMPARE(window.visibleControls(), NotDue);
    // For the completed note Learn Ahead is on view but disabled, and A does nothing.
    QVERIFY(!window.button("btnLearnAhead")->isEnabled());
    QTest::keyClick(w.notesView(), Qt::Key_A);
    QCOMPARE(window.visibleControls(), NotDue);

    window.select(tomorrow);
    QCOMPARE(window.visibleControls(), NotDue);
    QVERIFY(window.button("btnLearnAhead")->isEnabled());
    // The first A takes Learn Ahead and shows the question; the second shows the answer; 5 grades
    // it.
    QTest::keyClick(w.notesView(), Qt::Key_A);
    QCOMPARE(window.visibleControls(), QuestionDue);
    QCOMPARE(w.notePane()->toPlainText(), QString());
    QTest::keyClick(w.notesView(), Qt::Key_A);
    QCOMPARE(window.visibleControls(), AnswerShown);
    QTest::keyClick(w.notesView(), Qt::Key_5);

    // Scheduled from the moment of grading, at the same time of day.
    QCOMPARE(Items().GetIterations(tomorrow), 2);
    QCOMPARE(Items().Table().record(tomorrow).lastGrade, 5);
    // Scheduled from the clock's moment, so the gap is a whole number of days; grade 5 gives
    // between five and seven, and lastInterval holds the same count.
    const double days = Items().GetDueDate(tomorrow) - Wednesday;
    QVERIFY2(days >= 5 && days <= 7 && std::abs(days - std::round(days)) < 1e-6, qPrintable(QString::number(days)));
    QCOMPARE(Items().Table().record(tomorrow).lastInterval, int(std::round(days)));
    QCOMPARE(window.focusedTitle(), QStringLiteral("tomorrow"));
    QCOMPARE(window.visibleControls(), NotDue);

    // Restarted it is due in ten minutes; its row, graded, is not offered
    // again, so the note itself is shown again, now due.
    window.action("acNoteRestart")->trigger();
    QCOMPARE(Items().GetIterations(tomorrow), 1);
    QCOMPARE(window.focusedTitle(), QStringLiteral("tomorrow"));
    QCOMPARE(window.visibleControls(), QuestionDue);
}

void TestReview::trashDisablesLearnButKeepsTheButtons()
{
    Files files;
    addNote(TrashCategoryId, QStringLiteral("thrown away"), 0);
    Window window(TrashCategoryId);
    // In the trash Learn is disabled, yet a focused note there still shows the bar of a plain due
    // note.
    QVERIFY(!window.action("acNoteLearn")->isEnabled());
    window.w.notesList().focusRow(window.w.notesList().index(0, 0));
    QCOMPARE(window.visibleControls(), PlainDue);
    // Back in category "a", Learn is enabled again.
    SelectCategory(window.w.categories(), IdA);
    QVERIFY(window.action("acNoteLearn")->isEnabled());
}

void TestReview::barLayout()
{
    Files files;
    Window window;
    TfrmMain &w = window.w;
    // Fixed sizes, so every button position below is a known number of pixels.
    w.findChild<QLabel *>(QStringLiteral("lblGradeAnswer"))->resize(96, 13);
    w.buttonPanel()->resize(500, 24);
    auto geometry = [&window](const char *name) { return window.button(name)->geometry(); };
    // Grade buttons are 77 by 22, two pixels from the top. Grade 1 sits at the right edge, 423 to
    // 500; Grade 2 ends at 415, eight pixels left of it; Grades 3, 4 and 5 each end two pixels
    // left of the one before.
    QCOMPARE(geometry("btnGrade1"), QRect(423, 2, 77, 22));
    QCOMPARE(geometry("btnGrade2"), QRect(338, 2, 77, 22));
    QCOMPARE(geometry("btnGrade3"), QRect(259, 2, 77, 22));
    QCOMPARE(geometry("btnGrade4"), QRect(180, 2, 77, 22));
    QCOMPARE(geometry("btnGrade5"), QRect(101, 2, 77, 22));
    // Skip is 130 wide at the right edge; Show Answer and Learn share the place two pixels to its
    // left, 238 to 368.
    QCOMPARE(geometry("btnSkip"), QRect(370, 2, 130, 22));
    // Its caption may need more than the designed 170 pixels in the test's font.
    const int learnAhead = std::max(170, CaptionRoom(window.button("btnLearnAhead")).width());
    // Right aligned at whichever width is larger: a caption needing 190 pixels gives QRect(310, 2,
    // 190, 22).
    QCOMPARE(geometry("btnLearnAhead"), QRect(500 - learnAhead, 2, learnAhead, 22));
    QCOMPARE(geometry("btnShowAnswer"), QRect(238, 2, 130, 22));
    QCOMPARE(geometry("btnLearn"), QRect(238, 2, 130, 22));
    QCOMPARE(w.findChild<QLabel *>(QStringLiteral("lblGradeAnswer"))->pos(), QPoint(2, 6));
}

// A main of its own instead of QTEST_MAIN; qExec takes the command line, so single test functions
// can be named there.
int main(int argc, char **argv)
{
    // The program's own application object, so that failures reach its error handling.
    TApplication app(argc, argv);
    TestReview test;
    return QTest::qExec(&test, argc, argv);
}
#include "test_review.moc"
