#include "categories.h"

#include "app_error.h"
#include "collection_state.h"
#include "data_packet.h"
#include "file_io.h"
#include "items.h"
#include "message_boxes.h"
#include "notes_table.h"
#include "paths.h"
#include "snapshot_points.h"
#include "table_file.h"
#include "table_recovery.h"
#include "translate.h"
#include "unique_id.h"

#include <QSet>

#include <QFile>
#include <QItemSelectionModel>
#include <QStandardItemModel>

namespace {

enum CategoryColumn : int { ColName, ColId };

std::vector<PacketField> categoryFields()
{
    return {
        {"Name", PacketFieldType::WideText, CategoryNameWidth},
        {"UniqueId", PacketFieldType::Text, IdWidth},
    };
}

QString fromUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

std::vector<CategoryNode> readCategories(QByteArray bytes)
{
    const PacketReader reader(std::move(bytes));
    const int nameField = reader.fieldIndex("Name");
    const int idField = reader.fieldIndex("UniqueId");
    for (const auto &[field, name] : {std::pair(nameField, "Name"), std::pair(idField, "UniqueId")}) {
        if (field < 0)
            throw AppError(Tr("the field \"%1\" is missing").arg(QLatin1String(name)));
    }
    std::vector<CategoryNode> loaded;
    loaded.reserve(size_t(reader.rowCount()));
    reader.forEachRow([&](const PacketRow &row) {
        CategoryNode node;
        node.Kind = CategoryKindUser;
        if (row.has(nameField))
            node.Name = fromUtf8(row.value(nameField));
        if (row.has(idField))
            node.UniqueId = fromUtf8(row.value(idField));
        loaded.push_back(std::move(node));
        return true;
    });
    return loaded;
}

// Set while a change to the categories has not reached the disk.
bool categoriesUnsaved = false;

// The children of a root; none for an invalid index, which would name the top level.
int childCount(const TCategoryTree &tree, const QModelIndex &root)
{
    return root.isValid() ? tree.rowCount(root) : 0;
}

const CategoryNode *focusedNode(const TCategoryTree &tree)
{
    return tree.node(tree.selectionModel()->currentIndex());
}

void focus(TCategoryTree &tree, const QModelIndex &node)
{
    tree.selectionModel()->setCurrentIndex(node, QItemSelectionModel::ClearAndSelect);
}

void deleteNotesOf(const QString &categoryId)
{
    // A category read without an id would otherwise take every note of All with it.
    if (!categoryId.isEmpty())
        Items().DeleteCategoryItems(categoryId);
}

} // namespace

void CreateCategoryRoots(TCategoryTree &tree)
{
    tree.appendRoot({Tr("All"), CategoryKindAll, QString()});
    tree.appendRoot({Tr("Trash"), CategoryKindTrash, TrashCategoryId});
}

void LoadCategories(TCategoryTree &tree)
{
    static const TableTexts texts = {
        N_("The categories table was missing. Ravelstock opened its backup of %1, with %2 categories."),
        N_("The categories file \"%1\" cannot be read: %2."),
    };
    std::vector<CategoryNode> loaded;
    const TableSource source =
        LoadTable(GetCategoriesFileName(), GetCategoriesBackupFileName(), texts, [&loaded](QByteArray bytes) {
            loaded = readCategories(std::move(bytes));
            return qsizetype(loaded.size());
        });
    categoriesUnsaved = false;
    if (!AllNode(tree).isValid())
        CreateCategoryRoots(tree);
    const QModelIndex all = AllNode(tree);
    tree.appendChildren(all, std::move(loaded));
    tree.sortChildren();
    tree.setExpanded(all, true);
    WriteBackFromBackup(source, [&tree] { SaveCategories(tree); });
}

void SaveCategories(const TCategoryTree &tree)
{
    categoriesUnsaved = true;
    CheckCollectionWritable();
    TakeDailySnapshotOrWarn(Items());
    const QModelIndex all = AllNode(tree);
    const int count = childCount(tree, all);
    PacketWriter writer(categoryFields(), size_t(count));
    for (int r = 0; r < count; ++r) {
        const CategoryNode &node = *tree.node(tree.index(r, 0, all));
        writer.beginRow();
        writer.addText(ColName, node.Name);
        writer.addText(ColId, node.UniqueId);
        writer.endRow();
    }
    const QByteArray bytes = writer.finish();
    WriteTableFile(GetCategoriesFileName(), GetCategoriesBackupFileName(),
                   [&bytes](FileReplacer &file) { file.write(bytes.constData(), size_t(bytes.size())); });
    categoriesUnsaved = false;
}

bool CategoriesUnsaved()
{
    return categoriesUnsaved;
}

QModelIndex AddCategory(TCategoryTree &tree)
{
    const QModelIndex node =
        tree.appendChild(AllNode(tree), {Tr("New Category"), CategoryKindUser, GenerateUniqueId()});
    if (!node.isValid())
        return {};
    focus(tree, node);
    emit tree.editRequested(node);
    SaveCategories(tree);
    return node;
}

void RenameCategory(TCategoryTree &tree, const QModelIndex &node, const QString &text)
{
    const CategoryNode *n = tree.node(node);
    if (!n || n->Kind != CategoryKindUser || text.isEmpty())
        return;
    CheckCollectionWritable();
    tree.setName(node, text.left(CategoryNameWidth));
    SaveCategories(tree);
}

void SortCategorySiblings(TCategoryTree &tree, const QModelIndex &node)
{
    if (node.isValid())
        tree.sortChildren(node.parent());
}

int DeleteCategory(TCategoryTree &tree)
{
    const QModelIndex focused = tree.selectionModel()->currentIndex();
    const CategoryNode *n = tree.node(focused);
    const QModelIndex trash = TrashNode(tree);
    if (!n || n->Kind != CategoryKindUser || !trash.isValid())
        return CategoryNotDeleted;
    if (focused.parent() != trash) {
        tree.moveToEnd(focused, trash);
        tree.setExpanded(trash, true);
        // The file lists live categories only: it changes now.
        SaveCategories(tree);
        return CategoryTrashed;
    }
    if (!AskYesNo(Tr("Confirm Delete"), Tr("Are you sure that you want to delete permanently the selected item(s)?")))
        return CategoryNotDeleted;
    tree.remove(focused);
    SaveCategories(tree);
    return CategoryDeleted;
}

int DeleteCategoryWithNotes(TCategoryTree &tree)
{
    const QString id = FocusedCategoryId(tree);
    const int result = DeleteCategory(tree);
    if (result == CategoryDeleted)
        deleteNotesOf(id);
    return result;
}

void MoveCategory(TCategoryTree &tree, const QModelIndex &node, const QModelIndex &targetRoot)
{
    const CategoryNode *n = tree.node(node);
    const CategoryNode *target = tree.node(targetRoot);
    if (!n || n->Kind != CategoryKindUser || !target || targetRoot.parent().isValid())
        return;
    tree.moveToEnd(node, targetRoot);
    tree.setExpanded(targetRoot, true);
    tree.sortChildren(targetRoot);
    SaveCategories(tree);
}

void EmptyTrash(TCategoryTree &tree)
{
    const QModelIndex trash = TrashNode(tree);
    QSet<QString> ids = {TrashCategoryId};
    for (int r = 0; r < childCount(tree, trash); ++r) {
        // A category read without an id would otherwise take every note of All with it.
        const QString id = tree.node(tree.index(r, 0, trash))->UniqueId;
        if (!id.isEmpty())
            ids.insert(id);
    }
    QList<Bookmark> doomed;
    for (const Bookmark b : Items().Table()) {
        if (ids.contains(Items().Table().record(b).categoryId))
            doomed << b;
    }
    if (doomed.isEmpty() && childCount(tree, trash) == 0)
        return;
    TakeSnapshotBeforeChangeOrWarn(Items());
    {
        const TItems::ChangeBatch changes(Items());
        for (const Bookmark b : std::as_const(doomed))
            Items().DeleteItem(b);
    }
    // One write for the whole Trash, notes first: the categories file never lists the trashed ones.
    Items().Save();
    tree.removeChildren(trash);
    SaveCategories(tree);
}

QModelIndex FindCategory(const TCategoryTree &tree, const QString &id)
{
    return tree.findFirst([&id](const CategoryNode &n) { return n.UniqueId == id; });
}

QString CategoryName(const TCategoryTree &tree, const QString &id)
{
    const CategoryNode *n = tree.node(FindCategory(tree, id));
    return n ? n->Name : QString();
}

QString FocusedCategoryId(const TCategoryTree &tree)
{
    const CategoryNode *n = focusedNode(tree);
    return n ? n->UniqueId : QString();
}

QString FocusedCategoryName(const TCategoryTree &tree)
{
    return CategoryName(tree, FocusedCategoryId(tree));
}

void SelectCategory(TCategoryTree &tree, const QString &id)
{
    const QModelIndex found = FindCategory(tree, id);
    focus(tree, found.isValid() ? found : AllNode(tree));
}

bool IsAllOrTrash(const TCategoryTree &tree, const QModelIndex &node)
{
    const CategoryNode *n = tree.node(node);
    return n && (n->UniqueId.isEmpty() || n->UniqueId == TrashCategoryId);
}

bool IsCategoryFocused(const TCategoryTree &tree)
{
    const CategoryNode *n = focusedNode(tree);
    return n && n->Kind == CategoryKindUser;
}

bool IsAllFocused(const TCategoryTree &tree)
{
    const CategoryNode *n = focusedNode(tree);
    return n && n->Kind == CategoryKindAll;
}

bool IsTrashFocused(const TCategoryTree &tree)
{
    const CategoryNode *n = focusedNode(tree);
    return n && n->Kind == CategoryKindTrash;
}

QModelIndex AllNode(const TCategoryTree &tree)
{
    return tree.findFirst([](const CategoryNode &n) { return n.Kind == CategoryKindAll; });
}

QModelIndex TrashNode(const TCategoryTree &tree)
{
    return tree.findFirst([](const CategoryNode &n) { return n.Kind == CategoryKindTrash; });
}

void FillCategoryChoices(const TCategoryTree &tree, QStandardItemModel &choices)
{
    choices.removeRows(0, choices.rowCount());
    auto add = [&choices](const QString &caption, const QString &id) {
        auto *item = new QStandardItem(caption);
        item->setData(id, Qt::UserRole);
        item->setData(0, CategoryImageRole);
        choices.appendRow(item);
    };
    add(Tr("All"), QString());
    const QModelIndex all = AllNode(tree);
    for (int r = 0; r < childCount(tree, all); ++r) {
        const CategoryNode &n = *tree.node(tree.index(r, 0, all));
        add(n.Name, n.UniqueId);
    }
}
