/*
 * Qt Test cases for the notes list model and its helpers: the due-group clock, progress and drawn
 * pictures, grouped and flat fills, cell data, selection, arrow steps across groups, and the
 * delete, postpone, restart and move actions that read the list's selection. Each case builds a
 * Scene, which fixes the clock at the fixture's Wednesday, creates the category roots and attaches
 * the tree to the list. A QAbstractItemModelTester watches the list for the whole case. Notes come
 * from addNote with due offsets in days from Wednesday. Groups are top-level rows and their notes
 * are child rows.
 */
#include "categories.h"
#include "due_groups.h"
#include "notes_list.h"
#include "notes_on_disk.h"
#include "options.h"
#include "paths.h"
#include "pictures.h"
#include "relative_date.h"
#include "show_item.h"
#include "shown_note.h"
#include "test_notes_list_fixture.h"

#include <QAbstractItemModelTester>
#include <QFont>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

// Each slot ending in _data supplies the rows for the slot of the same name without that suffix.
class TestNotesList : public QObject
{
    Q_OBJECT

private slots:
    // QTest runs this before every test function and every data row, so each case starts from an
    // empty item table and default options, whatever the previous case left.
    void init()
    {
        Items().CreateTable();
        Options().SetDefaults();
    }

    void dueGroupClockAgreesWithTheStore_data();
    void dueGroupClockAgreesWithTheStore();
    void progressImageIndex_data();
    void progressImageIndex();
    void progressPicturesShowOneMoreDotEach();
    void everyPictureHasADrawing();
    void fillMakesCollapsedGroupsInOrderWithNotesInStoredOrder();
    void cellsFontsAndPicturesComeFromTheTable();
    void trashIsAFlatList();
    void allListsNoCategoryFirstThenEachCategoryInOrder();
    void groupRowsNeverTakeTheFocus();
    void selectNoteById();
    void arrowTargetsAcrossGroups();
    void deleteSelectedTrashesNotesAndSkipsGroupRows();
    void deleteSelectedInTrashDeletesForGood();
    void moveRestartPostponeActOnSelectedNotes();
    void showItemSplitsQuestionAndAnswer();
};

namespace {

// Collects the column-0 text of each child of parent. With an invalid parent this gives the
// top-level rows: group captions such as "Due (2)", or note titles in a flat list.
QStringList titlesUnder(const TNotesList &list, const QModelIndex &parent)
{
    QStringList out;
    for (int r = 0; r < list.rowCount(parent); ++r)
        out << list.index(r, 0, parent).data().toString();
    return out;
}

// Reads the Group field of the record behind each top-level row, which shows which due groups
// exist and in what order.
QList<int> groupsOf(const TNotesList &list)
{
    QList<int> out;
    for (int r = 0; r < list.rowCount(); ++r)
        out << list.row(list.index(r, 0))->Group;
    return out;
}

// A fresh table, the clock on Wednesday, the files in a temporary folder.
struct Scene
{
    // Members are built in declaration order, so the folder exists before the list and is
    // destroyed after it.
    AppFolderFixture folder;
    TCategoryTree tree;
    TNotesList list;
    // Declared after list, so it is built after the model it checks and destroyed before it. It
    // reports broken model rules through QtTest, which fails the running case.
    QAbstractItemModelTester tester {&list, QAbstractItemModelTester::FailureReportingMode::QtTest};

    Scene()
    {
        // The clock is set before anything computes a due group, so every group and relative date
        // in the scene is measured from Wednesday.
        SetNowForTesting(Wednesday);
        CreateCategoryRoots(tree);
        list.setCategoryTree(&tree);
    }
};

} // namespace

// Clock values near week and day edges (late Sunday, Saturday at exact midnight, Monday morning),
// next to the fixture's mid-week time.
void TestNotesList::dueGroupClockAgreesWithTheStore_data()
{
    QTest::addColumn<TDateTime>("now");
    QTest::addRow("wednesday") << Wednesday;
    QTest::addRow("sunday before midnight") << ToDateTime(QDateTime(QDate(2026, 12, 20), QTime(23, 59, 59)));
    QTest::addRow("saturday midnight") << ToDateTime(QDateTime(QDate(2026, 12, 19), QTime(0, 0)));
    QTest::addRow("monday") << ToDateTime(QDateTime(QDate(2026, 12, 14), QTime(8, 0)));
}

void TestNotesList::dueGroupClockAgreesWithTheStore()
{
    QFETCH(TDateTime, now);
    SetNowForTesting(now);
    const DueGroupClock clock;
    // Sweeps due dates from 3 days before now to 22 days after in quarter-day steps. That is 25 /
    // 0.25 + 1 = 101 offsets, each tried with active, completed and zero status. This crosses
    // every group edge near now. DueGroupClock is built once, after the clock is set, and must
    // match GetDueGroup at each point.
    for (double offset = -3; offset <= 22; offset += 0.25) {
        for (const int status : {StatusActive, StatusCompleted, 0}) {
            QCOMPARE(clock.group(now + offset, status), TItems::GetDueGroup(now + offset, status));
        }
    }
    // A failing QCOMPARE returns before this line, which leaves the clock set. The cases that need
    // a clock set it again through Scene.
    SetNowForTesting(std::nullopt);
}

// The first iteration gives picture 0 and reaching the limit gives 8 whatever the limit is. Zero
// iterations gives -1. Every row fits (iterations − 1) × 8 / (limit − 1); for example, 3 of 5
// gives 2 × 8 / 4 = 4.
void TestNotesList::progressImageIndex_data()
{
    QTest::addColumn<int>("iterations");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("picture");
    QTest::addRow("new note") << 1 << 9 << 0;
    QTest::addRow("one review") << 2 << 9 << 1;
    QTest::addRow("completed") << 9 << 9 << 8;
    QTest::addRow("never reviewed") << 0 << 9 << -1;
    QTest::addRow("other limit, first") << 1 << 5 << 0;
    QTest::addRow("other limit, between") << 3 << 5 << 4;
    QTest::addRow("other limit, last") << 5 << 5 << 8;
}

void TestNotesList::progressImageIndex()
{
    QFETCH(int, iterations);
    QFETCH(int, limit);
    // QTEST compares the result with this row's "picture" column.
    QTEST(ProgressImageIndex(iterations, limit), "picture");
}

void TestNotesList::progressPicturesShowOneMoreDotEach()
{
    const QList<QIcon> pictures = ProgressPictures();
    QCOMPARE(pictures.size(), ProgressPictureCount);
    for (int k = 0; k < ProgressPictureCount; ++k) {
        // Rendered at 16×16, the size at which ProgressDotCentre's positions are sampled.
        const QImage image = pictures[k].pixmap(16, 16).toImage();
        QCOMPARE(image.size(), QSize(16, 16));
        for (int dot = 0; dot < ProgressPictureCount; ++dot) {
            const QColor c = image.pixelColor(ProgressDotCentre(dot).toPoint());
            // Reached dots are green, the others light grey.
            const bool green = c.green() > c.red() + 40;
            // Picture k has dots 0 to k green, so picture 0 already shows one dot. The message
            // names the failing picture and dot.
            QVERIFY2(green == (dot <= k), qPrintable(QStringLiteral("picture %1, dot %2").arg(k).arg(dot)));
        }
    }
}

void TestNotesList::everyPictureHasADrawing()
{
    // Steps through the Picture values by integer, which needs the enumerators from CategoriesTree
    // to FolderOpen to be contiguous.
    for (int p = int(Picture::CategoriesTree); p <= int(Picture::FolderOpen); ++p) {
        const QImage image = DrawnPicture(Picture(p)).pixmap(16, 16).toImage();
        QVERIFY(!image.isNull());
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                painted += image.pixelColor(x, y).alpha() > 0;
        // More than 20 of the 256 pixels must have nonzero alpha, which rejects blank or
        // near-blank drawings. The message is the enum value.
        QVERIFY2(painted > 20, qPrintable(QString::number(p)));
        QVERIFY(!PictureIcon(Picture(p)).isNull());
    }
}

void TestNotesList::fillMakesCollapsedGroupsInOrderWithNotesInStoredOrder()
{
    Scene s;
    const QString c = QStringLiteral("cat0000001");
    // Added out of group order, with one note in another category. Due should hold "y" and "a"
    // (offsets -1 and 0) in insertion order, Tomorrow holds "x" (+1) and Later holds "z" (+21).
    // "elsewhere" must not appear.
    addNote(c, QStringLiteral("z later"), 21);
    addNote(c, QStringLiteral("y due"), -1);
    addNote(c, QStringLiteral("x tomorrow"), 1);
    addNote(QString(), QStringLiteral("elsewhere"), 0);
    addNote(c, QStringLiteral("a due"), 0);
    FillNotesList(s.list, c);

    // Groups come in due order, and a group with no notes gets no row.
    QCOMPARE(groupsOf(s.list), (QList<int> {GroupDue, GroupTomorrow, GroupLater}));
    const QModelIndex due = s.list.groupRow(GroupDue);
    const QModelIndex later = s.list.groupRow(GroupLater);
    // A fill leaves every group collapsed.
    QVERIFY(!s.list.isExpanded(due) && !s.list.isExpanded(later));
    QCOMPARE(titlesUnder(s.list, due), (QStringList {QStringLiteral("y due"), QStringLiteral("a due")}));
    // While collapsed, Due's caption carries its count but Tomorrow's and Later's do not.
    // Expanding Later then gives "Later (1)".
    QCOMPARE(titlesUnder(s.list, QModelIndex()),
             (QStringList {QStringLiteral("Due (2)"), QStringLiteral("Tomorrow"), QStringLiteral("Later")}));
    s.list.setExpanded(later, true);
    QCOMPARE(later.data().toString(), QStringLiteral("Later (1)"));
    // Group rows have text only in column 0.
    QCOMPARE(s.list.index(0, 1).data().toString(), QString());

    // A fill replaces what the list held, and an opened group stays open.
    FillNotesList(s.list, c);
    // Two, not four: the refill replaced the earlier rows instead of appending to them.
    QCOMPARE(s.list.rowCount(s.list.groupRow(GroupDue)), 2);
    QVERIFY(s.list.isExpanded(s.list.groupRow(GroupLater)));
    QVERIFY(!s.list.isExpanded(s.list.groupRow(GroupDue)));
    // clear drops every top-level row, the groups included.
    s.list.clear();
    QCOMPARE(s.list.rowCount(), 0);
}

void TestNotesList::cellsFontsAndPicturesComeFromTheTable()
{
    Scene s;
    s.list.setPictures(ProgressPictures());
    // "due" is active with 2 iterations and due now. "done" is completed with 9 iterations and
    // five days overdue. "tomorrow" takes the defaults: active, 1 iteration.
    const Bookmark due = addNote(QString(), QStringLiteral("due"), 0, {}, StatusActive, 2);
    addNote(QString(), QStringLiteral("done"), -5, {}, StatusCompleted, 9);
    addNote(QString(), QStringLiteral("tomorrow"), 1);
    // An empty category list still brings in the notes that have no category.
    s.list.fillAll({});

    // A completed note goes to the Completed group even though its due date is past.
    const QModelIndex dueRow = s.list.index(0, 0, s.list.groupRow(GroupDue));
    const QModelIndex doneRow = s.list.index(0, 0, s.list.groupRow(GroupCompleted));
    const QModelIndex tomorrowRow = s.list.index(0, 0, s.list.groupRow(GroupTomorrow));
    const int dueColumn = TNotesList::columnOfTag(ColumnTagDueDate);
    const int categoryColumn = TNotesList::columnOfTag(ColumnTagCategory);

    QCOMPARE(doneRow.data().toString(), QStringLiteral("done"));
    // A completed note shows no due date.
    QCOMPARE(doneRow.siblingAtColumn(dueColumn).data().toString(), QString());
    QCOMPARE(dueRow.siblingAtColumn(dueColumn).data().toString(), FormatRelativeDate(Wednesday));
    // A note without a category shows "All" in the category column.
    QCOMPARE(dueRow.siblingAtColumn(categoryColumn).data().toString(), QStringLiteral("All"));
    // Headers expose each column's tag through TagRole. The test finds columns with columnOfTag
    // instead of fixed positions.
    QCOMPARE(s.list.headerData(categoryColumn, Qt::Horizontal, TNotesList::TagRole).toInt(), ColumnTagCategory);

    auto bold = [](const QModelIndex &i) { return qvariant_cast<QFont>(i.data(Qt::FontRole)).bold(); };
    // Only the ungraded due note is bold; completed and tomorrow notes are not.
    QVERIFY(bold(dueRow));
    QVERIFY(!bold(doneRow));
    QVERIFY(!bold(tomorrowRow));
    QVERIFY(bold(s.list.groupRow(GroupLater).isValid() ? s.list.groupRow(GroupLater) : s.list.groupRow(GroupDue)));
    // Group rows are drawn in grey.
    QCOMPARE(s.list.groupRow(GroupDue).data(Qt::ForegroundRole).value<QColor>(), QColor(128, 128, 128));

    // With the default limit of 9, the image index follows ProgressImageIndex: 2 iterations gives
    // 1, 9 gives 8, and 1 gives 0.
    QCOMPARE(dueRow.data(TNotesList::ImageIndexRole).toInt(), 1);
    QCOMPARE(doneRow.data(TNotesList::ImageIndexRole).toInt(), 8);
    QCOMPARE(tomorrowRow.data(TNotesList::ImageIndexRole).toInt(), 0);
    // The picture sits only in column 0 of note rows, never in other columns or on group rows.
    QVERIFY(!dueRow.data(Qt::DecorationRole).isNull());
    QVERIFY(dueRow.siblingAtColumn(dueColumn).data(Qt::DecorationRole).isNull());
    QVERIFY(s.list.groupRow(GroupDue).data(Qt::DecorationRole).isNull());

    // A graded note stops being bold at once and stays in its group.
    s.list.setGraded(dueRow, true);
    QVERIFY(!bold(dueRow));
    // Changes to the table show at the next paint, without a refill.
    Items().SetTitle(due, QStringLiteral("renamed"));
    QCOMPARE(dueRow.data().toString(), QStringLiteral("renamed"));
}

void TestNotesList::trashIsAFlatList()
{
    Scene s;
    addNote(TrashCategoryId, QStringLiteral("b"), 30);
    addNote(QString(), QStringLiteral("not trash"), 0);
    addNote(TrashCategoryId, QStringLiteral("a"), 0);
    // Trash is shown flat in stored order. "b" (+30) comes before "a" (0), with no group rows, and
    // note rows have no children.
    FillNotesList(s.list, TrashCategoryId);
    QVERIFY(s.list.isFlat());
    QCOMPARE(titlesUnder(s.list, QModelIndex()), (QStringList {QStringLiteral("b"), QStringLiteral("a")}));
    QVERIFY(s.list.isNoteRow(s.list.index(0, 0)));
    QCOMPARE(s.list.rowCount(s.list.index(0, 0)), 0);
}

void TestNotesList::allListsNoCategoryFirstThenEachCategoryInOrder()
{
    Scene s;
    const QString a = QStringLiteral("aaaaaaaaaa");
    const QString b = QStringLiteral("bbbbbbbbbb");
    // Two user categories are appended under the All node; their names are what the category
    // column shows.
    s.tree.appendChild(AllNode(s.tree), {QStringLiteral("a"), CategoryKindUser, a});
    s.tree.appendChild(AllNode(s.tree), {QStringLiteral("b"), CategoryKindUser, b});
    addNote(b, QStringLiteral("b1"), 0);
    addNote(a, QStringLiteral("a1"), 0);
    addNote(QString(), QStringLiteral("none1"), 0);
    addNote(b, QStringLiteral("b2"), 1);
    addNote(QString(), QStringLiteral("none2"), 0);
    addNote(a, QStringLiteral("a2"), 0);
    addNote(TrashCategoryId, QStringLiteral("trashed"), 0);
    // Only notes with no category and the listed categories are taken, so the trashed note is
    // absent. "b2" (+1) alone forms Tomorrow.
    s.list.fillAll({a, b});

    QCOMPARE(groupsOf(s.list), (QList<int> {GroupDue, GroupTomorrow}));
    // Notes with no category come first, then each category in the order passed, each in stored
    // order. So "b1", added first, comes last.
    const QStringList expected {QStringLiteral("none1"), QStringLiteral("none2"), QStringLiteral("a1"),
                                QStringLiteral("a2"), QStringLiteral("b1")};
    QCOMPARE(titlesUnder(s.list, s.list.groupRow(GroupDue)), expected);
    const int categoryColumn = TNotesList::columnOfTag(ColumnTagCategory);
    // Row 2 is "a1", and its category cell shows the category's name from the tree.
    QCOMPARE(s.list.index(2, categoryColumn, s.list.groupRow(GroupDue)).data().toString(), QStringLiteral("a"));

    // The same order as filling for each category in turn.
    TNotesList oneByOne;
    // This list has no category tree set, and it gets its own tester.
    QAbstractItemModelTester tester(&oneByOne, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Filling only the notes with no category gives exactly the first two names of the combined
    // list.
    oneByOne.fill(QString());
    QCOMPARE(titlesUnder(oneByOne, oneByOne.groupRow(GroupDue)), expected.mid(0, 2));
}

void TestNotesList::groupRowsNeverTakeTheFocus()
{
    Scene s;
    addNote(QString(), QStringLiteral("n"), 0);
    s.list.fillAll({});
    QItemSelectionModel *selection = s.list.selectionModel();
    // Making a group row current is refused: afterwards there is neither a current index nor any
    // selection.
    selection->setCurrentIndex(s.list.groupRow(GroupDue), QItemSelectionModel::ClearAndSelect);
    QVERIFY(!selection->currentIndex().isValid());
    QVERIFY(!selection->hasSelection());
    const QModelIndex note = s.list.index(0, 0, s.list.groupRow(GroupDue));
    selection->setCurrentIndex(note, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(selection->currentIndex(), note);
    // SelectedNoteId gives the unique id of the current note row.
    QCOMPARE(SelectedNoteId(s.list), Items().GetUniqueId(s.list.bookmark(note)));
}

void TestNotesList::selectNoteById()
{
    Scene s;
    addNote(QString(), QStringLiteral("due 1"), 0);
    const Bookmark last = addNote(QString(), QStringLiteral("due 2"), 0);
    addNote(QString(), QStringLiteral("tomorrow"), 1);
    s.list.fillAll({});
    const QModelIndex due = s.list.groupRow(GroupDue);

    // The found note becomes current and the only selected row, and its collapsed group is
    // expanded.
    QCOMPARE(SelectNoteById(s.list, Items().GetUniqueId(last)), s.list.index(1, 0, due));
    QCOMPARE(s.list.selectionModel()->currentIndex(), s.list.index(1, 0, due));
    QCOMPARE(s.list.selectionModel()->selectedRows().size(), 1);
    QVERIFY(s.list.isExpanded(due));

    // An empty id and an unknown id both return an invalid index and leave the current row where
    // it was.
    for (const QString &id : {QString(), QStringLiteral("nosuchnote")}) {
        QVERIFY(!SelectNoteById(s.list, id).isValid());
        QCOMPARE(s.list.selectionModel()->currentIndex(), s.list.index(1, 0, due));
    }
    // Focusing an invalid index clears the focus, and SelectedNoteId then returns an empty string.
    s.list.focusRow(QModelIndex());
    QCOMPARE(SelectedNoteId(s.list), QString());
}

void TestNotesList::arrowTargetsAcrossGroups()
{
    Scene s;
    addNote(QString(), QStringLiteral("due 1"), 0);
    addNote(QString(), QStringLiteral("due 2"), 0);
    addNote(QString(), QStringLiteral("tomorrow 1"), 1);
    addNote(QString(), QStringLiteral("tomorrow 2"), 1);
    s.list.fillAll({});
    const QModelIndex due = s.list.groupRow(GroupDue);
    const QModelIndex tomorrow = s.list.groupRow(GroupTomorrow);

    // Down from the last due note reaches the first of Tomorrow, though collapsed.
    QCOMPARE(NoteBelowAcrossGroup(s.list, s.list.index(1, 0, due)), s.list.index(0, 0, tomorrow));
    // Only the last note of a group has a note below it across groups, and only if a later group
    // exists. The first note of a group has one above only if an earlier group exists.
    QVERIFY(!NoteBelowAcrossGroup(s.list, s.list.index(0, 0, due)).isValid());
    QVERIFY(!NoteBelowAcrossGroup(s.list, s.list.index(1, 0, tomorrow)).isValid());
    // Up from the first of Tomorrow returns to the last due note.
    QCOMPARE(NoteAboveAcrossGroup(s.list, s.list.index(0, 0, tomorrow)), s.list.index(1, 0, due));
    QVERIFY(!NoteAboveAcrossGroup(s.list, s.list.index(1, 0, tomorrow)).isValid());
    QVERIFY(!NoteAboveAcrossGroup(s.list, s.list.index(0, 0, due)).isValid());
}

void TestNotesList::deleteSelectedTrashesNotesAndSkipsGroupRows()
{
    Scene s;
    const QString c = QStringLiteral("cccccccccc");
    const Bookmark first = addNote(c, QStringLiteral("1"), 0);
    const Bookmark second = addNote(c, QStringLiteral("2"), 0);
    addNote(c, QStringLiteral("3"), 0);
    const Bookmark tomorrow = addNote(c, QStringLiteral("t"), 1);
    FillNotesList(s.list, c);
    const QModelIndex due = s.list.groupRow(GroupDue);
    QItemSelectionModel *selection = s.list.selectionModel();
    // The group row and the first two notes: the third takes the focus afterwards.
    selection->select(due, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->select(QItemSelection(s.list.index(0, 0, due), s.list.index(1, 0, due)),
                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    selection->setCurrentIndex(s.list.index(0, 0, due), QItemSelectionModel::NoUpdate);
    // Counts focus requests: a delete that leaves a note behind should ask once for it to be
    // shown.
    int shown = 0;
    connect(&s.list, &TNotesList::showFocusedRequested, this, [&shown] { ++shown; });

    // Outside the trash, deleting moves the selected notes to the trash category and ignores the
    // selected group row.
    Items().DeleteSelectedItems(s.list);

    QCOMPARE(Items().GetCategoryId(first), TrashCategoryId);
    QCOMPARE(Items().GetCategoryId(second), TrashCategoryId);
    QCOMPARE(Items().GetCategoryId(tomorrow), c);
    // The Due group row stays because one of its notes remains.
    QCOMPARE(groupsOf(s.list), (QList<int> {GroupDue, GroupTomorrow}));
    QCOMPARE(titlesUnder(s.list, due), QStringList {QStringLiteral("3")});
    // The remaining note is now row 0 and takes the focus as the only selected row.
    QCOMPARE(selection->currentIndex(), s.list.index(0, 0, due));
    QCOMPARE(selection->selectedRows().size(), 1);
    QCOMPARE(shown, 1);
    // The move is written to disk at once.
    QVERIFY(NotesOnDisk().contains("CategoryId=\"trash01234\""));

    // The last note of a group leaves no focus behind.
    Items().DeleteSelectedItems(s.list);
    QCOMPARE(s.list.rowCount(due), 0);
    // An emptied group keeps its row, with a count of zero in its caption.
    QCOMPARE(due.data().toString(), QStringLiteral("Due (0)"));
    QVERIFY(!selection->currentIndex().isValid());
}

void TestNotesList::deleteSelectedInTrashDeletesForGood()
{
    Scene s;
    const Bookmark gone = addNote(TrashCategoryId, QStringLiteral("gone"), 0);
    addNote(TrashCategoryId, QStringLiteral("stays"), 0);
    // The file name is read before the delete, while the bookmark still refers to a record.
    const QString file = Items().ContentFileName(gone);
    QVERIFY(QFile::exists(file));
    FillNotesList(s.list, TrashCategoryId);
    // Focusing the first row makes it the selection the delete acts on.
    s.list.focusRow(s.list.index(0, 0));

    Items().DeleteSelectedItems(s.list);

    // In the trash a delete removes the record from the table and deletes its content file.
    QVERIFY(!Items().Table().isValid(gone));
    QVERIFY(!QFile::exists(file));
    QCOMPARE(titlesUnder(s.list, QModelIndex()), QStringList {QStringLiteral("stays")});
    // The remaining note moves up to row 0 and takes the focus.
    QCOMPARE(s.list.selectionModel()->currentIndex(), s.list.index(0, 0));
}

void TestNotesList::moveRestartPostponeActOnSelectedNotes()
{
    Scene s;
    // All three are two days overdue: "a" is active with 5 iterations, "b" is completed with 9,
    // and "c" is active with the default 1.
    const Bookmark a = addNote(QString(), QStringLiteral("a"), -2, {}, StatusActive, 5);
    const Bookmark b = addNote(QString(), QStringLiteral("b"), -2, {}, StatusCompleted, 9);
    const Bookmark c = addNote(QString(), QStringLiteral("c"), -2);
    s.list.fillAll({});
    // Top-level row 0 is the Due group row. The next selects add "a" and "b", and leave "c"
    // unselected.
    s.list.selectionModel()->select(QItemSelection(s.list.index(0, 0), s.list.index(0, 0)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    const QModelIndex done = s.list.groupRow(GroupCompleted);
    s.list.selectionModel()->select(s.list.index(0, 0, s.list.groupRow(GroupDue)),
                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
    s.list.selectionModel()->select(s.list.index(0, 0, done), QItemSelectionModel::Select | QItemSelectionModel::Rows);

    // Postponing sets a selected note's due date to one day after now and leaves unselected notes
    // alone. The selected group row is ignored.
    Items().PostponeSelectedItems(s.list);
    QCOMPARE(Items().GetDueDate(a), Wednesday + 1);
    QCOMPARE(Items().GetDueDate(c), Wednesday - 2);

    // Restarting sets iterations back to 1 and turns a completed note active again.
    Items().RestartSelectedItems(s.list);
    QCOMPARE(Items().GetIterations(a), 1);
    QCOMPARE(Items().GetStatus(b), StatusActive);
    QCOMPARE(Items().GetIterations(c), 1); // from the fixture, untouched
    // The rows stay where they were until the next fill.
    QCOMPARE(s.list.bookmark(s.list.index(0, 0, done)), b);

    // Moving gives the selected notes the new category id; "c" keeps having none.
    Items().MoveSelectedItems(s.list, QStringLiteral("kkkkkkkkkk"));
    QCOMPARE(Items().GetCategoryId(a), QStringLiteral("kkkkkkkkkk"));
    QCOMPARE(Items().GetCategoryId(b), QStringLiteral("kkkkkkkkkk"));
    QCOMPARE(Items().GetCategoryId(c), QString());
}

void TestNotesList::showItemSplitsQuestionAndAnswer()
{
    Scene s;
    // "qa" has a question, so its content holds the question and the answer. "plain" holds only
    // its own text.
    const Bookmark qa = addNote(QString(), QStringLiteral("answer"), 0, QStringLiteral("see https://example.org/x"));
    const Bookmark plain = addNote(QString(), QStringLiteral("plain www.example.com"), 0);
    QTextDocument question;
    QTextDocument note;
    NoteRtf answer;
    NoteRtf whole;

    // ShowItem fills the question and note documents and the answer and whole RTF. For a note with
    // a question, the note pane stays empty and the answer holds the rest.
    QVERIFY(ShowItem(qa, question, note, answer, whole));
    QCOMPARE(question.toPlainText(), QStringLiteral("see https://example.org/x"));
    QVERIFY(IsRichTextEmpty(note));
    QVERIFY(!answer.isEmpty());
    // The question's address is a link to itself.
    QString anchor;
    // Walks the fragments of the question's first block. If several were links, the last one found
    // would be kept.
    for (auto it = question.begin().begin(); !it.atEnd(); ++it) {
        if (it.fragment().charFormat().isAnchor())
            anchor = it.fragment().charFormat().anchorHref();
    }
    QCOMPARE(anchor, QStringLiteral("https://example.org/x"));

    // A note without a question leaves the question pane and the answer empty, and its whole text
    // goes to the note pane.
    QVERIFY(ShowItem(plain, question, note, answer, whole));
    QVERIFY(IsRichTextEmpty(question));
    QCOMPARE(note.toPlainText(), QStringLiteral("plain www.example.com note"));
    QVERIFY(answer.isEmpty());

    // Without its content file the note shows nothing and the panes stay.
    QFile::remove(Items().ContentFileName(qa));
    // ShowItem returns false and leaves the documents as they were, so the note pane still holds
    // "plain"'s text.
    QVERIFY(!ShowItem(qa, question, note, answer, whole));
    QCOMPARE(note.toPlainText(), QStringLiteral("plain www.example.com note"));
}

QTEST_MAIN(TestNotesList)
#include "test_notes_list.moc"
