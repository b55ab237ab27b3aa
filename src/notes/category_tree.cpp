#include "category_tree.h"

#include "categories.h"

#include <QCollator>
#include <QItemSelectionModel>
#include <QLocale>

#include <algorithm>

struct TCategoryTree::Node
{
    CategoryNode record;
    bool expanded = false;
    Node *parent = nullptr;
    std::vector<std::unique_ptr<Node>> children;

    int row() const
    {
        const auto &siblings = parent->children;
        const auto it =
            std::find_if(siblings.begin(), siblings.end(), [this](const auto &n) { return n.get() == this; });
        return int(it - siblings.begin());
    }
};

namespace {

QCollator categoryCollator()
{
    QCollator collator(QLocale::system());
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    return collator;
}

} // namespace

int CompareCategories(const QCollator &collator, const CategoryNode &a, const CategoryNode &b)
{
    if (a.Kind != CategoryKindUser || b.Kind != CategoryKindUser)
        return 0;
    return collator.compare(a.Name, b.Name);
}

int CompareCategories(const CategoryNode &a, const CategoryNode &b)
{
    return CompareCategories(categoryCollator(), a, b);
}

TCategoryTree::TCategoryTree(QObject *parent)
    : QAbstractItemModel(parent), m_top(std::make_unique<Node>()),
      m_selection(std::make_unique<QItemSelectionModel>(this))
{ }

TCategoryTree::~TCategoryTree() = default;

TCategoryTree::Node *TCategoryTree::nodeOf(const QModelIndex &index) const
{
    Q_ASSERT(!index.isValid() || index.model() == this);
    return index.isValid() ? static_cast<Node *>(index.internalPointer()) : nullptr;
}

QModelIndex TCategoryTree::indexOf(const Node *node) const
{
    if (!node || node == m_top.get())
        return {};
    return createIndex(node->row(), 0, const_cast<Node *>(node));
}

bool TCategoryTree::isRoot(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && n->parent == m_top.get();
}

QModelIndex TCategoryTree::index(int row, int column, const QModelIndex &parent) const
{
    if (!hasIndex(row, column, parent))
        return {};
    const Node *p = parent.isValid() ? nodeOf(parent) : m_top.get();
    return createIndex(row, column, p->children[size_t(row)].get());
}

QModelIndex TCategoryTree::parent(const QModelIndex &child) const
{
    const Node *n = nodeOf(child);
    return n ? indexOf(n->parent) : QModelIndex();
}

int TCategoryTree::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Node *p = parent.isValid() ? nodeOf(parent) : m_top.get();
    return int(p->children.size());
}

int TCategoryTree::columnCount(const QModelIndex &) const
{
    return 1;
}

QVariant TCategoryTree::data(const QModelIndex &index, int role) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return n->record.Name;
    case NodeRole:
        return QVariant::fromValue(n->record);
    case KindRole:
        return n->record.Kind;
    case UniqueIdRole:
        return n->record.UniqueId;
    default:
        return {};
    }
}

bool TCategoryTree::setData(const QModelIndex &index, const QVariant &value, int role)
{
    const Node *n = nodeOf(index);
    if (role != Qt::EditRole || !n || n->record.Kind != CategoryKindUser || value.toString().isEmpty())
        return false;
    RenameCategory(*this, index, value.toString());
    return true;
}

Qt::ItemFlags TCategoryTree::flags(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    if (!n)
        return Qt::NoItemFlags;
    if (n->record.Kind == CategoryKindUser)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled
            | Qt::ItemNeverHasChildren;
    // Only the roots take a dropped category.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDropEnabled;
}

const CategoryNode *TCategoryTree::node(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n ? &n->record : nullptr;
}

QModelIndex TCategoryTree::findFirst(const std::function<bool(const CategoryNode &)> &test) const
{
    for (size_t r = 0; r < m_top->children.size(); ++r) {
        const Node *root = m_top->children[r].get();
        if (test(root->record))
            return createIndex(int(r), 0, const_cast<Node *>(root));
        for (size_t c = 0; c < root->children.size(); ++c) {
            if (test(root->children[c]->record))
                return createIndex(int(c), 0, root->children[c].get());
        }
    }
    return {};
}

bool TCategoryTree::isExpanded(const QModelIndex &index) const
{
    const Node *n = nodeOf(index);
    return n && n->expanded;
}

void TCategoryTree::setExpanded(const QModelIndex &index, bool expanded)
{
    Node *n = nodeOf(index);
    if (!n || n->expanded == expanded)
        return;
    n->expanded = expanded;
    emit expandedChanged(index, expanded);
}

QModelIndex TCategoryTree::appendRoot(CategoryNode record)
{
    const int row = int(m_top->children.size());
    beginInsertRows({}, row, row);
    auto n = std::make_unique<Node>();
    n->record = std::move(record);
    n->parent = m_top.get();
    m_top->children.push_back(std::move(n));
    endInsertRows();
    return index(row, 0);
}

QModelIndex TCategoryTree::appendChild(const QModelIndex &root, CategoryNode record)
{
    if (!isRoot(root))
        return {};
    std::vector<CategoryNode> one;
    one.push_back(std::move(record));
    appendChildren(root, std::move(one));
    return index(rowCount(root) - 1, 0, root);
}

void TCategoryTree::appendChildren(const QModelIndex &root, std::vector<CategoryNode> records)
{
    if (!isRoot(root) || records.empty())
        return;
    Node *p = nodeOf(root);
    const int first = int(p->children.size());
    beginInsertRows(root, first, first + int(records.size()) - 1);
    p->children.reserve(p->children.size() + records.size());
    for (CategoryNode &record : records) {
        auto n = std::make_unique<Node>();
        n->record = std::move(record);
        n->parent = p;
        p->children.push_back(std::move(n));
    }
    endInsertRows();
}

QModelIndex TCategoryTree::moveToEnd(const QModelIndex &node, const QModelIndex &root)
{
    Node *n = nodeOf(node);
    if (!n || isRoot(node) || !isRoot(root))
        return {};
    Node *from = n->parent;
    Node *to = nodeOf(root);
    const int row = n->row();
    const int last = int(to->children.size());
    if (from == to && row == last - 1)
        return node; // already there; Qt refuses a move onto itself
    beginMoveRows(indexOf(from), row, row, root, last);
    std::unique_ptr<Node> taken = std::move(from->children[size_t(row)]);
    from->children.erase(from->children.begin() + row);
    taken->parent = to;
    to->children.push_back(std::move(taken));
    endMoveRows();
    return indexOf(n);
}

void TCategoryTree::setName(const QModelIndex &node, const QString &name)
{
    Node *n = nodeOf(node);
    if (!n)
        return;
    n->record.Name = name;
    emit dataChanged(node, node, {Qt::DisplayRole, Qt::EditRole, NodeRole});
}

void TCategoryTree::remove(const QModelIndex &node)
{
    Node *n = nodeOf(node);
    if (!n || isRoot(node))
        return;
    Node *p = n->parent;
    const int row = n->row();
    beginRemoveRows(indexOf(p), row, row);
    p->children.erase(p->children.begin() + row);
    endRemoveRows();
}

void TCategoryTree::removeChildren(const QModelIndex &root)
{
    Node *p = nodeOf(root);
    if (!isRoot(root) || p->children.empty())
        return;
    beginRemoveRows(root, 0, int(p->children.size()) - 1);
    p->children.clear();
    endRemoveRows();
}

void TCategoryTree::sortNode(Node *parent, const QCollator &collator)
{
    std::stable_sort(parent->children.begin(), parent->children.end(), [&collator](const auto &a, const auto &b) {
        return CompareCategories(collator, a->record, b->record) < 0;
    });
    for (const auto &child : parent->children)
        sortNode(child.get(), collator);
}

void TCategoryTree::sortChildren(const QModelIndex &parent)
{
    Node *p = parent.isValid() ? nodeOf(parent) : m_top.get();
    QList<QPersistentModelIndex> parents;
    if (parent.isValid())
        parents << QPersistentModelIndex(parent);
    emit layoutAboutToBeChanged(parents, VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<const Node *> held;
    held.reserve(size_t(before.size()));
    for (const QModelIndex &i : before)
        held.push_back(nodeOf(i));

    sortNode(p, categoryCollator());

    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i) {
        const QModelIndex moved = indexOf(held[size_t(i)]);
        after << (before[i].column() == 0 ? moved : moved.siblingAtColumn(before[i].column()));
    }
    changePersistentIndexList(before, after);
    emit layoutChanged(parents, VerticalSortHint);
}
