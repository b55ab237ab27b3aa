#pragma once

#include <QTreeView>

class TCategoryTree;

// MIME type of a category dragged inside the category view; the focused row
// is the one dragged.
inline const QString CategoryMimeType = QStringLiteral("application/x-ravelstock-category");

enum class CategoryDrag { None, Notes, Category };

// What a drag carries, told by its MIME type.
CategoryDrag CategoryDragOf(const class QMimeData *mime);

// Whether a drop on the target row is taken: notes on any row, a user
// category on All or Trash only.
bool CategoryDropAllowed(const TCategoryTree &tree, CategoryDrag drag, const QModelIndex &target,
                         const QModelIndex &dragged);

// True when the point lies on the row and not in the gap at its top or
// bottom edge, where a drop would land between rows.
bool IsOnRow(const QRect &rowRect, const QPoint &point);

// The category tree as the user sees it: pictures by kind, in-place
// renaming of user categories, and drag and drop by the category rules.
// Drops are handed on as signals; the view itself never removes a row.
class TCategoryView : public QTreeView
{
    Q_OBJECT

public:
    explicit TCategoryView(TCategoryTree *tree, QWidget *parent = nullptr);

    TCategoryTree *tree() const { return m_tree; }
    // No renaming in place, no dragging and no dropping.
    void setReadOnly(bool readOnly);
    // Takes the name being typed in place, if any, as Enter does.
    void finishEditing();

    // The row a drop at the point would land on, or invalid.
    QModelIndex dropTargetAt(const QPoint &viewportPoint, CategoryDrag drag) const;

signals:
    void notesDropped(const QModelIndex &target);
    void categoryDropped(const QModelIndex &target);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void startDrag(Qt::DropActions supportedActions) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override;
    bool viewportEvent(QEvent *event) override;

private:
    TCategoryTree *m_tree;
};
