/*
 * Shows the category tree as an editable drag-and-drop tree view. A delegate draws a picture for
 * each kind of row and saves a rename straight to the tree, while the view keeps its expanded rows
 * in step with the tree's own flags, in both directions. Drags are told apart by MIME type in
 * CategoryDragOf. Each drag move and each drop goes through dropTargetAt, which needs the pointer
 * on the body of a row and needs CategoryDropAllowed to accept the target. Accepted drops are only
 * reported as notesDropped or categoryDropped, and closing an editor re-sorts the edited row among
 * its siblings.
 */
#include "category_view.h"

#include "categories.h"
#include "desktop.h"
#include "guarded.h"
#include "notes_list.h"
#include "pictures.h"

#include <QDrag>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QHelpEvent>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QToolTip>

namespace {

// The Trash shows a trash can, every other row a folder that opens while selected.
class CategoryDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        // The three icons are built once, on the first row drawn, and every later call reuses
        // them.
        static const QIcon trash = PictureIcon(Picture::Trash);
        static const QIcon closed = PictureIcon(Picture::FolderClosed);
        static const QIcon open = PictureIcon(Picture::FolderOpen);
        if (index.data(TCategoryTree::KindRole).toInt() == CategoryKindTrash)
            option->icon = trash;
        else
            option->icon = option->state.testFlag(QStyle::State_Selected) ? open : closed;
        // Setting this flag makes the style draw the chosen icon even when the model gives no
        // decoration of its own; the size matches the icon size set in the view's constructor.
        option->features |= QStyleOptionViewItem::HasDecoration;
        option->decorationSize = QSize(16, 16);
    }

public:
    // A new name is saved as it is committed. The rename is called here, not
    // through the model's setData, so that a failed save is shown without
    // travelling through Qt's frames.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        // With any other model or editor, the base delegate writes the value through the model's
        // setData.
        auto *tree = qobject_cast<TCategoryTree *>(model);
        auto *field = qobject_cast<QLineEdit *>(editor);
        if (!tree || !field) {
            QStyledItemDelegate::setModelData(editor, model, index);
            return;
        }
        RunGuarded([&] { RenameCategory(*tree, index, field->text()); });
    }
};

} // namespace

// A drag carrying both formats counts as notes, because the notes format is checked first; null
// MIME data gives None.
CategoryDrag CategoryDragOf(const QMimeData *mime)
{
    if (!mime)
        return CategoryDrag::None;
    if (mime->hasFormat(NotesMimeType))
        return CategoryDrag::Notes;
    if (mime->hasFormat(CategoryMimeType))
        return CategoryDrag::Category;
    return CategoryDrag::None;
}

bool CategoryDropAllowed(const TCategoryTree &tree, CategoryDrag drag, const QModelIndex &target,
                         const QModelIndex &dragged)
{
    // A target the tree has no node for refuses every kind of drag.
    if (!tree.node(target))
        return false;
    switch (drag) {
    case CategoryDrag::Notes:
        return true;
    case CategoryDrag::Category: {
        // The dragged category is the view's current row, passed in by dropTargetAt, and not
        // anything read from the MIME data.
        const CategoryNode *moved = tree.node(dragged);
        return moved && moved->Kind == CategoryKindUser && IsAllOrTrash(tree, target);
    }
    case CategoryDrag::None:
        break;
    }
    return false;
}

bool IsOnRow(const QRect &rowRect, const QPoint &point)
{
    if (!rowRect.contains(point))
        return false;
    // The edge margin is the row height divided by 5.5, held between 2 and 12 pixels. A 22-pixel
    // row gives int(4.0) = 4, so its top and bottom 4 pixels count as gaps. A 100-pixel row gives
    // 18, which is capped to 12.
    const int margin = qBound(2, int(rowRect.height() / 5.5), 12);
    // QRect::bottom() is top + height - 1, so the lower gap is measured up from the row's last
    // pixel line.
    return point.y() - rowRect.top() >= margin && rowRect.bottom() - point.y() >= margin;
}

TCategoryView::TCategoryView(TCategoryTree *tree, QWidget *parent) : QTreeView(parent), m_tree(tree)
{
    setModel(tree);
    // Sharing the tree's selection model keeps the view's current row and the tree's current
    // category the same.
    setSelectionModel(tree->selectionModel());
    setItemDelegate(new CategoryDelegate(this));
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(true);
    // Renaming starts from the edit key or from a click on a row that is already selected;
    // setReadOnly switches between these triggers and none.
    setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setIconSize(QSize(16, 16));

    // Expansion flows both ways: the tree's signal sets the view, and the view's expanded and
    // collapsed signals write back to the tree.
    connect(tree, &TCategoryTree::expandedChanged, this,
            Guarded([this](const QModelIndex &node, bool expanded) { setExpanded(node, expanded); }));
    connect(this, &QTreeView::expanded, tree,
            Guarded([tree](const QModelIndex &node) { tree->setExpanded(node, true); }));
    connect(this, &QTreeView::collapsed, tree,
            Guarded([tree](const QModelIndex &node) { tree->setExpanded(node, false); }));
    // The row is scrolled into sight first, so the in-place editor opens on a visible row.
    connect(tree, &TCategoryTree::editRequested, this, Guarded([this](const QModelIndex &node) {
                scrollTo(node);
                edit(node);
            }));
    // Rows the tree already had before the view came.
    for (int r = 0; r < tree->rowCount(); ++r) {
        // Only top-level rows are restored here.
        const QModelIndex root = tree->index(r, 0);
        setExpanded(root, tree->isExpanded(root));
    }
}

void TCategoryView::mousePressEvent(QMouseEvent *event)
{
    // A right click never reaches the base class, so it neither starts a drag nor begins an edit.
    // It only makes the clicked row current, and on empty space it changes nothing.
    if (event->button() == Qt::RightButton) {
        // The pop-up menu acts on the row under the mouse.
        const QModelIndex row = indexAt(event->position().toPoint());
        if (row.isValid())
            selectionModel()->setCurrentIndex(row, QItemSelectionModel::ClearAndSelect);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void TCategoryView::setReadOnly(bool readOnly)
{
    setEditTriggers(readOnly ? QAbstractItemView::NoEditTriggers
                             : QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    setDragEnabled(!readOnly);
    setAcceptDrops(!readOnly);
}

void TCategoryView::finishEditing()
{
    // The current row's index widget is taken as the editor only in the editing state; at any
    // other time nothing is committed.
    QWidget *editor = state() == QAbstractItemView::EditingState ? indexWidget(currentIndex()) : nullptr;
    if (!editor)
        return;
    // Committing before closing lets the delegate's setModelData save the typed name, and this
    // class's closeEditor then re-sorts the siblings.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

void TCategoryView::startDrag(Qt::DropActions)
{
    // The payload is empty, so the receiving side identifies the dragged category by this view's
    // current row.
    const QModelIndex dragged = currentIndex();
    // A drag needs the primary button still held, and All and Trash are never dragged.
    if (!IsPrimaryMouseButtonDown() || !dragged.isValid() || IsAllOrTrash(*m_tree, dragged))
        return;
    auto *drag = new QDrag(this);
    auto *mime = new QMimeData;
    mime->setData(CategoryMimeType, QByteArray());
    drag->setMimeData(mime);
    // exec blocks until the drag ends, and it offers only a move.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

QModelIndex TCategoryView::dropTargetAt(const QPoint &viewportPoint, CategoryDrag drag) const
{
    const QModelIndex target = indexAt(viewportPoint);
    // A point off every row, or in the edge gap of a row, gives no target.
    if (!target.isValid() || !IsOnRow(visualRect(target), viewportPoint))
        return {};
    return CategoryDropAllowed(*m_tree, drag, target, currentIndex()) ? target : QModelIndex();
}

void TCategoryView::dragEnterEvent(QDragEnterEvent *event)
{
    // Entering is accepted for any recognised kind of drag; the check for each row waits until
    // dragMoveEvent.
    if (CategoryDragOf(event->mimeData()) == CategoryDrag::None) {
        event->ignore();
        return;
    }
    event->accept();
}

void TCategoryView::dragMoveEvent(QDragMoveEvent *event)
{
    const QPoint point = event->position().toPoint();
    const QModelIndex hovered = indexAt(point);
    // Hovering over a collapsed row that has children opens it, so its children can be reached as
    // drop targets.
    if (hovered.isValid() && model()->hasChildren(hovered) && !isExpanded(hovered))
        expand(hovered);
    if (dropTargetAt(point, CategoryDragOf(event->mimeData())).isValid()) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void TCategoryView::dropEvent(QDropEvent *event)
{
    const CategoryDrag drag = CategoryDragOf(event->mimeData());
    // The target is checked again at drop time, by the same rule as during the move.
    const QModelIndex target = dropTargetAt(event->position().toPoint(), drag);
    if (!target.isValid()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::MoveAction);
    event->accept();
    // Only a signal is sent; the move itself is left to whoever receives it.
    if (drag == CategoryDrag::Notes)
        emit notesDropped(target);
    else
        emit categoryDropped(target);
}

void TCategoryView::closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint)
{
    // The current row is held as a persistent index before the base class closes the editor, so it
    // still points at the same row if the commit moved rows.
    const QPersistentModelIndex edited = currentIndex();
    QTreeView::closeEditor(editor, hint);
    SortCategorySiblings(*m_tree, edited);
}

bool TCategoryView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // A name cut off by the tree's width shows whole as a tooltip.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex row = indexAt(help->pos());
        const QString name = row.data().toString();
        // The room is the row width minus the icon and 12 pixels. A 150-pixel row with a 16-pixel
        // icon leaves 122 pixels for the name.
        const int room = visualRect(row).width() - iconSize().width() - 12;
        if (row.isValid() && fontMetrics().horizontalAdvance(name) > room)
            QToolTip::showText(help->globalPos(), name, viewport(), visualRect(row));
        else
            QToolTip::hideText();
        // Tooltip events are always consumed here, so the base view never shows a tooltip of its
        // own.
        return true;
    }
    return QTreeView::viewportEvent(event);
}
