#pragma once

#include <QAbstractItemModel>
#include <QMetaType>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QCollator;
class QItemSelectionModel;

// Kinds of category.
inline constexpr qint32 CategoryKindAll = 1;
inline constexpr qint32 CategoryKindTrash = 2;
inline constexpr qint32 CategoryKindUser = 3;

// A category name as stored: at most its first 128 characters.
inline constexpr int CategoryNameWidth = 128;

// What one row of the category tree carries.
struct CategoryNode
{
    QString Name;
    qint32 Kind = 0;
    QString UniqueId; // empty for All, TrashCategoryId for Trash
};

Q_DECLARE_METATYPE(CategoryNode)

// The categories as the one tree the category view shows: All and Trash at
// the top, live user categories under All, trashed ones under Trash, and
// never a third level. Nodes are named by QModelIndex (column 0); an invalid
// index is "no node". The current index of selectionModel() is the focused
// category. The operations on it are the free functions in categories.h.
class TCategoryTree : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        NodeRole = Qt::UserRole, // the whole CategoryNode
        KindRole,
        UniqueIdRole,
    };

    explicit TCategoryTree(QObject *parent = nullptr);
    ~TCategoryTree() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    // EditRole renames a user category as RenameCategory does (and writes the file).
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    QItemSelectionModel *selectionModel() const { return m_selection.get(); }

    // The record of a node, or nullptr for an invalid index.
    const CategoryNode *node(const QModelIndex &index) const;

    // The first node, in the order All, its children, Trash, its children,
    // that passes the test; invalid when none does.
    QModelIndex findFirst(const std::function<bool(const CategoryNode &)> &test) const;

    // Whether the view shows the node's children; the view follows expandedChanged.
    bool isExpanded(const QModelIndex &index) const;
    void setExpanded(const QModelIndex &index, bool expanded);

    // Building blocks of the operations; each keeps the tree two levels deep
    // and does nothing (returning an invalid index) when asked otherwise.
    QModelIndex appendRoot(CategoryNode record);
    QModelIndex appendChild(const QModelIndex &root, CategoryNode record);
    // One insertion for all of them, so that a view repaints once.
    void appendChildren(const QModelIndex &root, std::vector<CategoryNode> records);
    // Makes a user category the last child of a root.
    QModelIndex moveToEnd(const QModelIndex &node, const QModelIndex &root);
    void setName(const QModelIndex &node, const QString &name);
    void remove(const QModelIndex &node);
    void removeChildren(const QModelIndex &root);
    // Stable, ascending by CompareCategories; an invalid index sorts every level.
    void sortChildren(const QModelIndex &parent = {});

signals:
    // The view starts the in-place edit of the node's name.
    void editRequested(const QModelIndex &node);
    void expandedChanged(const QModelIndex &node, bool expanded);

private:
    struct Node;

    Node *nodeOf(const QModelIndex &index) const;
    QModelIndex indexOf(const Node *node) const;
    bool isRoot(const QModelIndex &index) const;
    void sortNode(Node *parent, const QCollator &collator);

    std::unique_ptr<Node> m_top; // the invisible parent of All and Trash
    // Declared last so that it goes first, while the nodes its indexes name still exist.
    std::unique_ptr<QItemSelectionModel> m_selection;
};

// Ascending order of two nodes: user categories by name in the user's
// collation, ignoring case; a comparison with a root is a tie, so All stays
// before Trash. Negative, zero or positive.
int CompareCategories(const CategoryNode &a, const CategoryNode &b);
int CompareCategories(const QCollator &collator, const CategoryNode &a, const CategoryNode &b);
