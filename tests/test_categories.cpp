/*
 * Tests the category tree model: loading categories from an XML data packet, sorting, saving with
 * a backup, adding, renaming, deleting through the Trash, moving by drag and drop, emptying the
 * Trash, lookups and the list of category choices. Each test builds a Store, which gives a fresh
 * data folder, a tree with its All and Trash roots, and a model tester that stops the test on any
 * inconsistent model signal. A test writes a packet with categoriesPacket, loads it, drives the
 * category functions and compares the tree and the file on disk, both rendered as "name/id"
 * strings by childRows and fileRows. AnswerBox answers delete confirmations in place of a user and
 * records what was asked.
 */
#include "app_error.h"
#include "app_folder_fixture.h"
#include "categories.h"
#include "data_packet.h"
#include "items.h"
#include "message_boxes.h"
#include "paths.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QItemSelectionModel>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTest>

namespace {

// The two field declarations a categories packet needs. Tests join them as NameField + IdField,
// and the saved file is checked to contain exactly that sequence, so their order matters.
const QByteArray NameField = "<FIELD attrname=\"Name\" fieldtype=\"string.uni\" WIDTH=\"256\"/>";
const QByteArray IdField = "<FIELD attrname=\"UniqueId\" fieldtype=\"string\" WIDTH=\"10\"/>";

// Fields and rows are pasted in unescaped, so callers pass well-formed fragments, or deliberately
// broken ones for the unreadable-file cases.
QByteArray packet(const QByteArray &fields, const QByteArray &rows)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<DATAPACKET "
           "Version=\"2.0\"><METADATA><FIELDS>"
        + fields + "</FIELDS><PARAMS/></METADATA><ROWDATA>" + rows + "</ROWDATA></DATAPACKET>";
}

// Rows written as "name/id"; a "?" leaves that attribute out of the row.
QByteArray categoriesPacket(const QStringList &rows)
{
    QByteArray xml;
    for (const QString &r : rows) {
        // Each entry must contain a '/', because parts[1] is read without a check. For example,
        // "no id/?" gives a row with only Name="no id". Values are not XML-escaped, so test names
        // here avoid quotes and ampersands.
        const QStringList parts = r.split(QLatin1Char('/'));
        xml += "<ROW";
        if (parts[0] != QLatin1String("?"))
            xml += " Name=\"" + parts[0].toUtf8() + '"';
        if (parts[1] != QLatin1String("?"))
            xml += " UniqueId=\"" + parts[1].toUtf8() + '"';
        xml += "/>";
    }
    return packet(NameField + IdField, xml);
}

// The rows of Categories.xml as "name/id".
QStringList fileRows()
{
    // Reads the file on disk rather than the tree, so a test sees what a restart would load.
    // Columns are found by field name, not by position.
    const PacketReader reader(readFile(GetCategoriesFileName()));
    const int name = reader.fieldIndex("Name");
    const int id = reader.fieldIndex("UniqueId");
    QStringList out;
    // Returning true keeps the iteration going. Each value is converted using its explicit size.
    reader.forEachRow([&](const PacketRow &row) {
        out << QString::fromUtf8(row.value(name).data(), qsizetype(row.value(name).size())) + QLatin1Char('/')
                + QString::fromUtf8(row.value(id).data(), qsizetype(row.value(id).size()));
        return true;
    });
    return out;
}

// The children of a node as "name/id", in tree order.
QStringList childRows(const TCategoryTree &tree, const QModelIndex &parent)
{
    // Rows come in the model's order, which is the order a view shows.
    QStringList out;
    for (int r = 0; r < tree.rowCount(parent); ++r) {
        const CategoryNode *n = tree.node(tree.index(r, 0, parent));
        out << n->Name + QLatin1Char('/') + n->UniqueId;
    }
    return out;
}

// A fresh data folder and a category tree with its roots, checked by
// QAbstractItemModelTester through every change.
struct Store
{
    AppFolderFixture folder;
    TCategoryTree tree;
    // Declared after tree, so it is built after the tree and destroyed before it. Fatal mode
    // aborts the test on the first inconsistent signal or index.
    QAbstractItemModelTester tester {&tree, QAbstractItemModelTester::FailureReportingMode::Fatal};

    // The roots exist before any load, so load() exercises LoadCategories on a tree that already
    // has All and Trash. firstStartHasOnlyAllAndTrash also covers a tree without them.
    Store() { CreateCategoryRoots(tree); }

    void load(const QStringList &rows)
    {
        // Replaces the categories file in the fixture's fresh folder, then reads it into the tree.
        writeFile(GetCategoriesFileName(), categoriesPacket(rows));
        LoadCategories(tree);
    }
    QModelIndex all() const { return AllNode(tree); }
    QModelIndex trash() const { return TrashNode(tree); }
    QStringList live() const { return childRows(tree, all()); }
    QStringList trashed() const { return childRows(tree, trash()); }
    QString focusedId() const { return FocusedCategoryId(tree); }
};

// Answers every question in advance and keeps what was asked.
class AnswerBox : public MessageBoxHandler
{
public:
    // Installs itself as the global handler and removes it on destruction, so an instance must
    // outlive the calls it answers. A later AnswerBox replaces an earlier one;
    // deleteGoesThroughTheTrash relies on this to switch from No to Yes.
    explicit AnswerBox(bool yes) : m_yes(yes) { SetMessageBoxHandler(this); }
    ~AnswerBox() override { SetMessageBoxHandler(nullptr); }

    bool askYesNo(const QString &caption, const QString &text) override
    {
        // Recorded as "caption|text", the form DeleteQuestion is written in.
        asked << caption + QLatin1Char('|') + text;
        return m_yes;
    }
    int askChoice(const QString &caption, const QString &text, const QStringList &buttons) override
    {
        asked << caption + QLatin1Char('|') + text;
        // Always picks the last button offered.
        return int(buttons.size()) - 1;
    }
    void showWarning(const QString &text) override { asked << text; }
    void showInformation(const QString &text) override { asked << text; }
    void showError(const QString &text) override { asked << text; }

    // Every question and message, in the order they came. Tests compare it to prove that exactly
    // one confirmation was asked, or none at all.
    QStringList asked;

private:
    bool m_yes;
};

const QString DeleteQuestion =
    QStringLiteral("Confirm Delete|Are you sure that you want to delete permanently the selected item(s)?");

} // namespace

class TestCategories : public QObject
{
    Q_OBJECT

private slots:
    // Recreates the notes table before each test, because several tests add notes and then remove
    // them with their categories.
    void init() { Items().CreateTable(); }

    void firstStartHasOnlyAllAndTrash();
    void loadSortsByName_data();
    void loadSortsByName();
    void saveWritesLiveCategoriesInTreeOrder();
    void unreadableFileStopsTheLoadAndIsLeftAlone_data();
    void unreadableFileStopsTheLoadAndIsLeftAlone();
    void addCategoryIsWrittenAtOnceAndAwaitsItsName();
    void renameCategory_data();
    void renameCategory();
    void editingInTheViewRenamesOnlyUserCategories();
    void deleteGoesThroughTheTrash();
    void deleteLeavesRootsAlone();
    void moveCategoryByDragAndDrop();
    void emptyTrashAtProgramEnd();
    void lookups_data();
    void lookups();
    void categoryChoicesOfferLiveCategoriesOnly();
};

void TestCategories::firstStartHasOnlyAllAndTrash()
{
    Store s;
    LoadCategories(s.tree);
    QCOMPARE(s.tree.rowCount(), 2);
    // All is read as a copy through data() with NodeRole, while Trash is read by pointer through
    // node(), so both access paths are checked.
    const CategoryNode all = s.tree.data(s.all(), TCategoryTree::NodeRole).value<CategoryNode>();
    QCOMPARE(all.Name, QStringLiteral("All"));
    QCOMPARE(all.Kind, CategoryKindAll);
    QVERIFY(all.UniqueId.isEmpty());
    QCOMPARE(s.all().row(), 0);
    const CategoryNode *trash = s.tree.node(s.trash());
    QCOMPARE(trash->Name, QStringLiteral("Trash"));
    QCOMPARE(trash->Kind, CategoryKindTrash);
    // Trash carries the fixed TrashCategoryId while All's id is empty. The lookups test depends on
    // both.
    QCOMPARE(trash->UniqueId, TrashCategoryId);
    QCOMPARE(s.trash().row(), 1);
    QVERIFY(s.tree.isExpanded(s.all()));
    QVERIFY(!s.tree.isExpanded(s.trash()));
    QVERIFY(s.live().isEmpty() && s.trashed().isEmpty());

    // The first write makes a table without rows; the roots are never written.
    SaveCategories(s.tree);
    const QByteArray saved = readFile(GetCategoriesFileName());
    QVERIFY2(saved.contains(NameField + IdField), saved.constData());
    QVERIFY(fileRows().isEmpty());
    QVERIFY(!QFile::exists(GetCategoriesBackupFileName()));

    TCategoryTree again;
    // again was built without CreateCategoryRoots.
    LoadCategories(again); // makes the roots itself when they are missing
    QCOMPARE(again.rowCount(), 2);
    QVERIFY(childRows(again, AllNode(again)).isEmpty());
}

void TestCategories::loadSortsByName_data()
{
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QStringList>("tree");
    // Case is ignored when sorting, so "beta" lands after "Alpha".
    QTest::addRow("letter case ignored") << QStringList {"beta/b1", "Alpha/a1", "gamma/g1"}
                                         << QStringList {"Alpha/a1", "beta/b1", "gamma/g1"};
    // Names that are equal ignoring case keep their file order: same/s2, Same/s1 and same/s3 stay
    // as read. The sort is stable.
    QTest::addRow("equal names keep file order") << QStringList {"same/s2", "b/b1", "Same/s1", "same/s3", "a/a1"}
                                                 << QStringList {"a/a1", "b/b1", "same/s2", "Same/s1", "same/s3"};
    // A row without a Name loads with an empty name, which sorts first.
    QTest::addRow("no name") << QStringList {"b/b1", "?/n1"} << QStringList {"/n1", "b/b1"};
    QTest::addRow("no rows") << QStringList {} << QStringList {};
}

void TestCategories::loadSortsByName()
{
    QFETCH(QStringList, rows);
    QFETCH(QStringList, tree);
    Store s;
    QSignalSpy inserted(&s.tree, &QAbstractItemModel::rowsInserted);
    s.load(rows);
    QCOMPARE(s.live(), tree);
    // One insertion, so that a view repaints once.
    QCOMPARE(inserted.size(), rows.isEmpty() ? 0 : 1);
    QVERIFY(s.tree.isExpanded(s.all()));
    QVERIFY(s.trashed().isEmpty());
    // The Trash stays at row 1 whatever is loaded.
    QCOMPARE(s.trash().row(), 1);
    for (int r = 0; r < s.tree.rowCount(s.all()); ++r)
        QCOMPARE(s.tree.node(s.tree.index(r, 0, s.all()))->Kind, CategoryKindUser);
}

void TestCategories::saveWritesLiveCategoriesInTreeOrder()
{
    Store s;
    // These load sorted as a, b, twin/t2, twin/t1; the twins keep their file order.
    s.load({"b/b1", "twin/t2", "a/a1", "twin/t1"});
    // Contains XML special characters, a non-ASCII letter and a character outside the Basic
    // Multilingual Plane, to check that saving escapes them and a reload gets them back intact.
    const QString special = QStringLiteral(u"<&\"> \u00dcber \U0001F600");
    RenameCategory(s.tree, FindCategory(s.tree, QStringLiteral("a1")), special);
    SelectCategory(s.tree, QStringLiteral("b1"));
    QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    // DeleteCategory already rewrote the file, so afterTrash is the content the next save must
    // copy to the backup.
    const QByteArray afterTrash = readFile(GetCategoriesFileName());

    // Each save first copies the current file to the backup. After the first save the backup
    // equals afterTrash; after the second it equals the first save's output, which is identical
    // because the tree did not change.
    SaveCategories(s.tree);
    QCOMPARE(fileRows(), (QStringList {special + "/a1", "twin/t2", "twin/t1"}));
    QCOMPARE(readFile(GetCategoriesBackupFileName()), afterTrash);
    const QByteArray saved = readFile(GetCategoriesFileName());
    SaveCategories(s.tree);
    QCOMPARE(readFile(GetCategoriesBackupFileName()), saved);
    QCOMPARE(readFile(GetCategoriesFileName()), saved);

    // After a restart: the same names in the same order, the trashed category gone.
    TCategoryTree next;
    CreateCategoryRoots(next);
    LoadCategories(next);
    QCOMPARE(childRows(next, AllNode(next)), (QStringList {special + "/a1", "twin/t2", "twin/t1"}));
}

void TestCategories::unreadableFileStopsTheLoadAndIsLeftAlone_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");
    // Cut off in the middle of a tag.
    QTest::addRow("broken XML") << QByteArray("<DATAPACKET><METADATA><FIELDS><FIELD attrname=\"Name\"")
                                << QStringLiteral("not a valid XML document");
    QTest::addRow("no Name field") << packet(IdField, "<ROW UniqueId=\"a1\"/>")
                                   << QStringLiteral("the field \"Name\" is missing");
    QTest::addRow("no UniqueId field") << packet(NameField, "<ROW Name=\"a\"/>")
                                       << QStringLiteral("the field \"UniqueId\" is missing");
    // A null array marks the case where a directory is made at the file's path instead of writing
    // bytes.
    QTest::addRow("a folder in its place") << QByteArray() << QStringLiteral("Could not read the file");
}

void TestCategories::unreadableFileStopsTheLoadAndIsLeftAlone()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    Store s;
    // Only a default-constructed array is null; an empty one would not take this branch.
    if (bytes.isNull())
        QVERIFY(QDir().mkdir(GetCategoriesFileName()));
    else
        writeFile(GetCategoriesFileName(), bytes);
    // LoadCategories must throw an AppError. Its message starts with the native path and contains
    // the specific problem.
    try {
        LoadCategories(s.tree);
        QFAIL("an unreadable categories file was accepted");
    } catch (const AppError &e) {
        QVERIFY2(e.message().startsWith(QStringLiteral("The categories file \"%1\" cannot be read: ")
                                            .arg(QDir::toNativeSeparators(GetCategoriesFileName()))),
                 qPrintable(e.message()));
        QVERIFY2(e.message().contains(problem), qPrintable(e.message()));
    }
    // The bad file is neither rewritten nor backed up, and the tree keeps only its two roots.
    QCOMPARE(readFile(GetCategoriesFileName()), bytes);
    QVERIFY(!QFile::exists(GetCategoriesBackupFileName()));
    QCOMPARE(s.tree.rowCount(), 2);
    QVERIFY(s.live().isEmpty());
}

void TestCategories::addCategoryIsWrittenAtOnceAndAwaitsItsName()
{
    Store s;
    s.load({"Zulu/z1", "alpha/a1"});
    QSignalSpy editRequested(&s.tree, &TCategoryTree::editRequested);
    const QPersistentModelIndex added = AddCategory(s.tree);

    const CategoryNode *n = s.tree.node(added);
    QCOMPARE(n->Kind, CategoryKindUser);
    // The new id is ten lowercase letters or digits.
    QVERIFY2(QRegularExpression(QStringLiteral("^[a-z0-9]{10}$")).match(n->UniqueId).hasMatch(),
             qPrintable(n->UniqueId));
    // Last among its siblings, unsorted until its name is edited.
    QCOMPARE(s.live(), (QStringList {"alpha/a1", "Zulu/z1", "New Category/" + n->UniqueId}));
    // The new node becomes current and the only selection. editRequested fires once with its
    // index, so a view can open an editor on it.
    QCOMPARE(s.tree.selectionModel()->currentIndex(), QModelIndex(added));
    QCOMPARE(s.tree.selectionModel()->selectedIndexes(), QModelIndexList {added});
    QCOMPARE(editRequested.size(), 1);
    QCOMPARE(editRequested[0][0].value<QModelIndex>(), QModelIndex(added));
    // Nothing more happens when the edit is abandoned: the file has it already.
    QCOMPARE(fileRows(), s.live());

    // A second add gets a different id, and the file then holds four rows: two loaded and two
    // added.
    const QPersistentModelIndex second = AddCategory(s.tree);
    QVERIFY(s.tree.node(second)->UniqueId != n->UniqueId);
    QCOMPARE(fileRows().size(), 4);
}

void TestCategories::renameCategory_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("name");
    QTest::addRow("new name") << QStringLiteral("Verbs") << QStringLiteral("Verbs");
    // 127 x's plus 73 y's make 200 characters. The stored name is 127 x's and one y, so names are
    // cut to 128 characters.
    QTest::addRow("200 characters") << QString(127, QLatin1Char('x')) + QString(73, QLatin1Char('y'))
                                    << QString(127, QLatin1Char('x')) + QLatin1Char('y');
    // Empty text keeps the old name and writes nothing.
    QTest::addRow("empty") << QString() << QStringLiteral("old");
}

void TestCategories::renameCategory()
{
    QFETCH(QString, text);
    QFETCH(QString, name);
    Store s;
    s.load({"old/o1"});
    // Kept to prove that an empty rename neither rewrites the file nor makes a backup.
    const QByteArray before = readFile(GetCategoriesFileName());
    RenameCategory(s.tree, FindCategory(s.tree, QStringLiteral("o1")), text);
    QCOMPARE(CategoryName(s.tree, QStringLiteral("o1")), name);
    if (text.isEmpty()) {
        QCOMPARE(readFile(GetCategoriesFileName()), before);
        QVERIFY(!QFile::exists(GetCategoriesBackupFileName()));
    } else {
        QCOMPARE(fileRows(), QStringList {name + "/o1"});
    }
}

void TestCategories::editingInTheViewRenamesOnlyUserCategories()
{
    Store s;
    s.load({"a/a1", "m/m1", "z/z1"});
    const QPersistentModelIndex a = FindCategory(s.tree, QStringLiteral("a1"));
    // Only user categories are editable; the two roots are not.
    QVERIFY(s.tree.flags(a) & Qt::ItemIsEditable);
    QVERIFY(!(s.tree.flags(s.all()) & Qt::ItemIsEditable));
    QVERIFY(!(s.tree.flags(s.trash()) & Qt::ItemIsEditable));

    // setData refuses All, and RenameCategory leaves Trash unchanged. Both keep their fixed names.
    QVERIFY(!s.tree.setData(s.all(), QStringLiteral("Everything")));
    RenameCategory(s.tree, s.trash(), QStringLiteral("Bin"));
    QCOMPARE(s.tree.data(s.all()).toString(), QStringLiteral("All"));
    QCOMPARE(s.tree.data(s.trash(), Qt::EditRole).toString(), QStringLiteral("Trash"));
    // An empty name is refused through the view as well.
    QVERIFY(!s.tree.setData(a, QString()));

    // A successful edit writes the file at once.
    QVERIFY(s.tree.setData(a, QStringLiteral("y")));
    QCOMPARE(fileRows(), (QStringList {"y/a1", "m/m1", "z/z1"}));
    // Sorted only when the edit ends; the node's index follows it.
    QCOMPARE(s.live(), (QStringList {"y/a1", "m/m1", "z/z1"}));
    // a moves from row 0 to row 1, and the persistent index a follows it there.
    SortCategorySiblings(s.tree, a);
    QCOMPARE(s.live(), (QStringList {"m/m1", "y/a1", "z/z1"}));
    QCOMPARE(a.row(), 1);
    QCOMPARE(s.tree.node(a)->UniqueId, QStringLiteral("a1"));
}

void TestCategories::deleteGoesThroughTheTrash()
{
    Store s;
    s.load({"a/a1", "b/b1", "c/c1"});
    // Two notes go in a1 and one in b1, three in all. fileOfA is checked once the category is
    // deleted for good.
    const Bookmark noteOfA = Items().AddItem(QStringLiteral("a1"), QStringLiteral("of a"), "text");
    const QString fileOfA = Items().ContentFileName(noteOfA);
    Items().AddItem(QStringLiteral("a1"), QStringLiteral("of a too"), "text");
    const Bookmark noteOfB = Items().AddItem(QStringLiteral("b1"), QStringLiteral("of b"), "text");
    // Trashing asks nothing, so this box records nothing until a deletion from the Trash.
    AnswerBox no(false);

    // A live category goes last into the Trash, unsorted, and leaves the file at once.
    SelectCategory(s.tree, QStringLiteral("c1"));
    QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    SelectCategory(s.tree, QStringLiteral("a1"));
    // With notes, a live category is still only trashed: the note count stays at 3.
    QCOMPARE(DeleteCategoryWithNotes(s.tree), CategoryTrashed);
    QCOMPARE(s.trashed(), (QStringList {"c/c1", "a/a1"}));
    QCOMPARE(s.live(), QStringList {"b/b1"});
    QVERIFY(s.tree.isExpanded(s.trash()));
    QCOMPARE(fileRows(), QStringList {"b/b1"});
    const QByteArray written = readFile(GetCategoriesFileName());
    QCOMPARE(Items().Table().count(), 3);
    QVERIFY(no.asked.isEmpty());

    // From the Trash only after a Yes.
    SelectCategory(s.tree, QStringLiteral("a1"));
    // Deleting from the Trash asks once. No leaves the tree, the notes and the file unchanged.
    QCOMPARE(DeleteCategoryWithNotes(s.tree), CategoryNotDeleted);
    QCOMPARE(no.asked, QStringList {DeleteQuestion});
    QCOMPARE(s.trashed(), (QStringList {"c/c1", "a/a1"}));
    QCOMPARE(Items().Table().count(), 3);
    QCOMPARE(readFile(GetCategoriesFileName()), written);

    AnswerBox yes(true);
    // Yes removes a1 from the Trash together with its two notes and their content files, and keeps
    // b's note. The file keeps only b/b1, because trashed categories are not stored in it.
    QCOMPARE(DeleteCategoryWithNotes(s.tree), CategoryDeleted);
    QCOMPARE(yes.asked, QStringList {DeleteQuestion});
    QCOMPARE(s.trashed(), QStringList {"c/c1"});
    QCOMPARE(fileRows(), QStringList {"b/b1"});
    QCOMPARE(Items().Table().count(), 1);
    QVERIFY(Items().Table().isValid(noteOfB));
    QVERIFY(!QFile::exists(fileOfA));
}

void TestCategories::deleteLeavesRootsAlone()
{
    Store s;
    s.load({"a/a1"});
    const QByteArray written = readFile(GetCategoriesFileName());
    AnswerBox yes(true);
    // The targets are All, the Trash and an invalid index, meaning nothing is current. None of
    // them asks a question or deletes anything.
    const QModelIndex targets[] = {s.all(), s.trash(), QModelIndex()};
    for (const QModelIndex &target : targets) {
        s.tree.selectionModel()->setCurrentIndex(target, QItemSelectionModel::ClearAndSelect);
        QCOMPARE(DeleteCategoryWithNotes(s.tree), CategoryNotDeleted);
    }
    QVERIFY(yes.asked.isEmpty());
    QCOMPARE(s.tree.rowCount(), 2);
    QCOMPARE(s.live(), QStringList {"a/a1"});
    QVERIFY(s.trashed().isEmpty());
    QCOMPARE(readFile(GetCategoriesFileName()), written);
}

void TestCategories::moveCategoryByDragAndDrop()
{
    Store s;
    // These load sorted as a, c, x, z. After x is trashed, the added node goes last: a, c, z, New
    // Category.
    s.load({"a/a1", "z/z1", "x/x1", "c/c1"});
    SelectCategory(s.tree, QStringLiteral("x1"));
    QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    const QPersistentModelIndex added = AddCategory(s.tree);
    const QString id = s.tree.node(added)->UniqueId;
    // Collapsed so the test can show that a drop onto All expands it again.
    s.tree.setExpanded(s.all(), false);

    // Onto its own root: it stays, and its siblings are sorted.
    MoveCategory(s.tree, added, s.all());
    // Sorting puts "New Category" after "c" and before "z", ignoring case.
    QCOMPARE(s.live(), (QStringList {"a/a1", "c/c1", "New Category/" + id, "z/z1"}));
    QVERIFY(s.tree.isExpanded(s.all()));
    QCOMPARE(fileRows(), s.live());

    // Into the Trash: sorted there too, and out of the file.
    MoveCategory(s.tree, FindCategory(s.tree, QStringLiteral("c1")), s.trash());
    // c was dropped after x but sorts before it.
    QCOMPARE(s.trashed(), (QStringList {"c/c1", "x/x1"}));
    QCOMPARE(fileRows(), (QStringList {"a/a1", "New Category/" + id, "z/z1"}));

    // Back out of the Trash.
    MoveCategory(s.tree, FindCategory(s.tree, QStringLiteral("x1")), s.all());
    QCOMPARE(s.live(), (QStringList {"a/a1", "New Category/" + id, "x/x1", "z/z1"}));
    QCOMPARE(s.trashed(), QStringList {"c/c1"});
    QCOMPARE(fileRows(), s.live());

    // Only user categories move, and only onto a root.
    const QByteArray written = readFile(GetCategoriesFileName());
    // A move is ignored when the dragged index is a root or invalid, or when the drop target is a
    // user category.
    MoveCategory(s.tree, s.all(), s.trash());
    MoveCategory(s.tree, s.trash(), s.all());
    MoveCategory(s.tree, FindCategory(s.tree, QStringLiteral("a1")), FindCategory(s.tree, QStringLiteral("z1")));
    MoveCategory(s.tree, QModelIndex(), s.all());
    QCOMPARE(s.all().row(), 0);
    QCOMPARE(s.trash().row(), 1);
    QCOMPARE(s.live(), (QStringList {"a/a1", "New Category/" + id, "x/x1", "z/z1"}));
    QCOMPARE(s.trashed(), QStringList {"c/c1"});
    QCOMPARE(readFile(GetCategoriesFileName()), written);
}

void TestCategories::emptyTrashAtProgramEnd()
{
    Store s;
    // The last row has no UniqueId attribute, so that category loads with an empty id, the same id
    // as All.
    s.load({"live/l1", "gone/g1", "gone too/g2", "no id/?"});
    // One note lies directly in the Trash, two in g1, one each in g2 and l1, and one has no
    // category.
    const Bookmark inTrash = Items().AddItem(TrashCategoryId, QStringLiteral("in the trash"), "text");
    const QString trashFile = Items().ContentFileName(inTrash);
    const Bookmark ofGone = Items().AddItem(QStringLiteral("g1"), QStringLiteral("of gone"), "text");
    const QString goneFile = Items().ContentFileName(ofGone);
    Items().AddItem(QStringLiteral("g1"), QStringLiteral("of gone 2"), "text");
    Items().AddItem(QStringLiteral("g2"), QStringLiteral("of gone too"), "text");
    Items().AddItem(QStringLiteral("l1"), QStringLiteral("of live"), "text");
    Items().AddItem(QString(), QStringLiteral("of no category"), "text");
    for (const QString &id : {QStringLiteral("g1"), QStringLiteral("g2")}) {
        SelectCategory(s.tree, id);
        QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    }
    // A category read without an id takes none of All's notes with it.
    const QModelIndex noId = s.tree.index(s.tree.rowCount(s.all()) - 1, 0, s.all());
    QCOMPARE(s.tree.node(noId)->Name, QStringLiteral("no id"));
    MoveCategory(s.tree, noId, s.trash());

    // Emptying removes the trashed categories, the Trash's own notes and the notes of each trashed
    // category. The note without a category survives, even though the trashed "no id" category
    // also has an empty id.
    EmptyTrash(s.tree);
    QVERIFY(s.trashed().isEmpty());
    QCOMPARE(s.live(), QStringList {"live/l1"});
    QCOMPARE(fileRows(), QStringList {"live/l1"});
    QVERIFY(!QFile::exists(trashFile));
    QVERIFY(!QFile::exists(goneFile));
    // Reloaded from disk, so the removals are shown to be saved and not only held in memory.
    Items().CreateTable();
    Items().Load();
    QStringList left;
    for (Bookmark b : Items().Table())
        left << Items().GetTitle(b);
    QCOMPARE(left, (QStringList {"of live", "of no category"}));
}

void TestCategories::lookups_data()
{
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("found"); // "name/parent's name", or empty for none
    QTest::addColumn<QString>("selected"); // kind of the node SelectCategory focuses
    // An empty id finds All.
    QTest::addRow("empty id") << QString() << QStringLiteral("All/") << QStringLiteral("all");
    QTest::addRow("Trash") << TrashCategoryId << QStringLiteral("Trash/") << QStringLiteral("trash");
    QTest::addRow("live") << QStringLiteral("b1") << QStringLiteral("b/All") << QStringLiteral("user");
    QTest::addRow("trashed") << QStringLiteral("t1") << QStringLiteral("t/Trash") << QStringLiteral("user");
    // "dup" exists both under All and in the Trash; the live one is found first.
    QTest::addRow("live before trashed") << QStringLiteral("dup") << QStringLiteral("live twin/All")
                                         << QStringLiteral("user");
    // Ids are compared with case, so "B1" finds nothing and selection falls back to All.
    QTest::addRow("letter case counts") << QStringLiteral("B1") << QString() << QStringLiteral("all");
    QTest::addRow("no longer exists") << QStringLiteral("gone000000") << QString() << QStringLiteral("all");
}

void TestCategories::lookups()
{
    QFETCH(QString, id);
    QFETCH(QString, found);
    QFETCH(QString, selected);
    Store s;
    // These sort to b, live twin, t, trashed twin. Once t is trashed, "trashed twin" is row 2
    // under All.
    s.load({"b/b1", "trashed twin/dup", "t/t1", "live twin/dup"});
    SelectCategory(s.tree, QStringLiteral("t1"));
    QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    const QModelIndex twin = s.tree.index(2, 0, s.all());
    QCOMPARE(s.tree.node(twin)->Name, QStringLiteral("trashed twin"));
    // Chosen by index, because SelectCategory("dup") would pick the live twin.
    s.tree.selectionModel()->setCurrentIndex(twin, QItemSelectionModel::ClearAndSelect);
    QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    QCOMPARE(s.trashed(), (QStringList {"t/t1", "trashed twin/dup"}));

    const QModelIndex node = FindCategory(s.tree, id);
    const QString name = found.section(QLatin1Char('/'), 0, 0);
    // A root's parent is invalid, so its parent name is empty and All renders as "All/".
    QCOMPARE(node.isValid() ? name + QLatin1Char('/') + s.tree.data(node.parent()).toString() : QString(), found);
    QCOMPARE(CategoryName(s.tree, id), name);
    // True only when a root was found, that is for the empty id or TrashCategoryId.
    QCOMPARE(IsAllOrTrash(s.tree, node), node.isValid() && (id.isEmpty() || id == TrashCategoryId));

    SelectCategory(s.tree, id);
    const QModelIndex current = s.tree.selectionModel()->currentIndex();
    // An unknown id makes All current and selected.
    QCOMPARE(current, node.isValid() ? node : s.all());
    QVERIFY(s.tree.selectionModel()->isSelected(current));
    QCOMPARE(IsAllFocused(s.tree), selected == QLatin1String("all"));
    QCOMPARE(IsTrashFocused(s.tree), selected == QLatin1String("trash"));
    QCOMPARE(IsCategoryFocused(s.tree), selected == QLatin1String("user"));
    // A root that is found reports its own id, empty for All and TrashCategoryId for the Trash.
    QCOMPARE(FocusedCategoryId(s.tree), node.isValid() ? id : QString());
    QCOMPARE(FocusedCategoryName(s.tree), node.isValid() ? name : QStringLiteral("All"));

    // With no current index, no kind counts as focused and the id is empty.
    s.tree.selectionModel()->clearCurrentIndex();
    QVERIFY(!IsAllFocused(s.tree) && !IsTrashFocused(s.tree) && !IsCategoryFocused(s.tree));
    QVERIFY(FocusedCategoryId(s.tree).isEmpty());
}

void TestCategories::categoryChoicesOfferLiveCategoriesOnly()
{
    Store s;
    QStandardItemModel choices;
    // Renders each choice as "text/id", where the id is read from Qt::UserRole. A choice whose
    // CategoryImageRole is not 0 adds a "wrong image" entry, so the comparison fails.
    auto captions = [&choices] {
        QStringList out;
        for (int r = 0; r < choices.rowCount(); ++r) {
            const QStandardItem *item = choices.item(r);
            out << item->text() + QLatin1Char('/') + item->data(Qt::UserRole).toString();
            if (item->data(CategoryImageRole) != QVariant(0))
                out << QStringLiteral("wrong image");
        }
        return out;
    };
    LoadCategories(s.tree);
    FillCategoryChoices(s.tree, choices);
    // Only All, with an empty id, is offered; the Trash is not.
    QCOMPARE(captions(), QStringList {"All/"});

    s.load({"b/b1", "a/a1", "t/t1"});
    SelectCategory(s.tree, QStringLiteral("t1"));
    QCOMPARE(DeleteCategory(s.tree), CategoryTrashed);
    FillCategoryChoices(s.tree, choices); // replaces what was there
    // The trashed t is left out, and the live choices follow sorted order.
    QCOMPARE(captions(), (QStringList {"All/", "a/a1", "b/b1"}));
}

QTEST_GUILESS_MAIN(TestCategories)
#include "test_categories.moc"
