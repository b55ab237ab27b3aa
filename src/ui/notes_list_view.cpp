/*
 * A tree view over the notes list that shares the list's selection model, so whatever the list
 * selects or focuses shows here directly. Group rows are captions: clicks select nothing on them,
 * keys open, close and step across them, and a right click on one picks its notes for the pop-up
 * menu. Column widths the user drags are remembered per column and put back each time a group
 * opens or closes, while the note column stretches. Expanded state goes both ways between list and
 * view, and after a refill the view reopens the groups the list remembers.
 */
#include "notes_list_view.h"

#include "desktop.h"
#include "due_groups.h"
#include "guarded.h"
#include "items.h"
#include "notes_list.h"

#include <QAction>
#include <QDrag>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolTip>

TNotesListView::TNotesListView(TNotesList *list, QWidget *parent) : QTreeView(parent), m_list(list)
{
    setModel(list);
    setSelectionModel(list->selectionModel());
    // Rows show the table as it is: what the store changed is drawn again. A
    // repaint of what is on screen, not a dataChanged over every row, which
    // costs the tree view a walk of all of them.
    connect(&Items(), &TItems::notesChanged, this, [this] { viewport()->update(); });
    setUniformRowHeights(true);
    setIndentation(12);
    setRootIsDecorated(true);
    setAnimated(false);
    setSortingEnabled(false);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setDragEnabled(true);
    setAcceptDrops(false);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::MoveAction);
    setIconSize(QSize(16, 16));
    setAllColumnsShowFocus(true);

    QHeaderView *h = header();
    h->setSectionsClickable(false);
    h->setSectionsMovable(false);
    h->setStretchLastSection(false);
    h->resizeSection(TNotesList::columnOfTag(ColumnTagNote), 177);
    h->resizeSection(TNotesList::columnOfTag(ColumnTagDueDate), 150);
    h->resizeSection(TNotesList::columnOfTag(ColumnTagCategory), 150);
    h->setSectionResizeMode(TNotesList::columnOfTag(ColumnTagNote), QHeaderView::Stretch);
    // One entry per column; 0 means the user set no width, and fitColumns then sizes that column
    // to its contents.
    m_userWidths = QList<int>(list->columnCount(), 0);
    // Records a width the user drags. Resizes that fitColumns makes itself are skipped through
    // m_fitting, or every fit to contents would stick as a user width.
    connect(h, &QHeaderView::sectionResized, this, Guarded([this](int column, int, int size) {
                // The note column stretches by itself, and a hidden column has no width.
                if (m_fitting || size <= 0 || column == TNotesList::columnOfTag(ColumnTagNote)
                    || column >= m_userWidths.size())
                    return;
                m_userWidths[column] = size;
            }));

    // The list's expanded state drives the view, and the view's own expanded and collapsed signals
    // write back to the list, so either side can open a group.
    connect(list, &TNotesList::expandedChanged, this,
            Guarded([this](const QModelIndex &group, bool expanded) { setExpanded(group, expanded); }));
    connect(this, &QTreeView::expanded, this, Guarded([this](const QModelIndex &group) {
                m_list->setExpanded(group, true);
                // Opening a group brings new rows into view, so the two fitted columns are sized
                // again for them.
                fitColumns();
            }));
    // A refill makes the groups anew; the view opens those the list remembers open.
    connect(list, &QAbstractItemModel::modelReset, this, Guarded([this] {
                // A reset drops the view's own expanded state, so each top-level row the list
                // still marks as open is opened again.
                for (int r = 0; r < m_list->rowCount(); ++r) {
                    const QModelIndex row = m_list->index(r, 0);
                    if (m_list->isExpanded(row))
                        setExpanded(row, true);
                }
            }));
    connect(this, &QTreeView::collapsed, this, Guarded([this](const QModelIndex &group) {
                m_list->setExpanded(group, false);
                fitColumns();
                // The note pane empties with the focused row's selection.
                const QModelIndex focused = currentIndex();
                // Only a focused note inside the collapsed group loses its selection; a focus
                // elsewhere keeps its selection.
                if (focused.isValid() && focused.parent() == group)
                    selectionModel()->select(focused, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
            }));
}

void TNotesListView::fitColumns()
{
    // The resizes below come from code, and the sectionResized handler must not store them as user
    // widths.
    m_fitting = true;
    for (const int tag : {ColumnTagDueDate, ColumnTagCategory}) {
        const int column = TNotesList::columnOfTag(tag);
        if (isColumnHidden(column))
            continue;
        // value() answers 0 past the end of the list, so a column with no entry is fitted to its
        // contents.
        if (m_userWidths.value(column) > 0)
            header()->resizeSection(column, m_userWidths[column]);
        else
            resizeColumnToContents(column);
    }
    m_fitting = false;
}

void TNotesListView::setUserColumnWidths(const QList<int> &widths)
{
    // Rebuilt to the list's column count, so surplus stored widths drop and missing ones stay 0.
    // Given {200, -5} over four columns, the first two become 200 and 0 and the rest 0, unless
    // column 0 is the note column, which always stays 0.
    m_userWidths = QList<int>(m_list->columnCount(), 0);
    for (int column = 0; column < std::min(widths.size(), m_userWidths.size()); ++column) {
        if (column != TNotesList::columnOfTag(ColumnTagNote))
            m_userWidths[column] = std::max(0, widths[column]);
    }
    fitColumns();
}

void TNotesListView::setColumnShownByTag(int tag, bool shown)
{
    setColumnHidden(TNotesList::columnOfTag(tag), !shown);
}

void TNotesListView::selectAll()
{
    // Select all goes through the list's own call instead of the tree view's selection of every
    // row.
    m_list->selectAllNotes();
}

// Answers true when the key is used up, even if nothing moved (Right on a note inside a group);
// false passes it on to Delete, the installed handler and the tree view.
bool TNotesListView::groupKey(QKeyEvent *event)
{
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const QModelIndex focused = currentIndex().siblingAtColumn(0);
    const bool onGroup = m_list->isGroupRow(focused);
    // The group the cursor is in: the focused group row, or the focused note's.
    const QModelIndex group = onGroup ? focused : focused.parent();
    QModelIndex target;
    switch (event->key()) {
    case Qt::Key_Down:
        // With no focus, to the first row. From a group with rows, to its first row; from one
        // without, to the next top-level row. From a note, NoteBelowAcrossGroup decides. When
        // nothing is found the tree view takes the key.
        if (!focused.isValid())
            target = m_list->index(0, 0);
        else if (onGroup)
            target = m_list->rowCount(focused) > 0 ? m_list->index(0, 0, focused) : m_list->index(focused.row() + 1, 0);
        else
            target = NoteBelowAcrossGroup(*m_list, focused);
        if (!target.isValid())
            return false;
        break;
    case Qt::Key_Up:
        // From a group, to the last note of the group above when that one is open, else to its
        // caption. A note first in its group goes over the caption. Any other Up is left to the
        // tree view.
        if (onGroup && focused.row() > 0) {
            const QModelIndex previous = m_list->index(focused.row() - 1, 0);
            const int children = m_list->rowCount(previous);
            target = m_list->isExpanded(previous) && children > 0 ? m_list->index(children - 1, 0, previous) : previous;
        } else if (!onGroup && focused.parent().isValid() && focused.row() == 0) {
            // Over the caption to the note above; from the first group's first note, to its caption.
            target = NoteAboveAcrossGroup(*m_list, focused);
            if (!target.isValid())
                target = focused.parent();
        }
        if (!target.isValid())
            return false;
        break;
    case Qt::Key_Right:
    case Qt::Key_Plus:
        // On a note, Right inside a group is taken and does nothing; Plus, or Right on a note
        // outside any group, falls through.
        if (!onGroup)
            return event->key() == Qt::Key_Right && group.isValid();
        // The first press opens a closed group; a second Right on the open group steps to its
        // first row.
        if (!m_list->isExpanded(focused))
            m_list->setExpanded(focused, true);
        else if (event->key() == Qt::Key_Right && m_list->rowCount(focused) > 0)
            target = m_list->index(0, 0, focused);
        break;
    case Qt::Key_Left:
    case Qt::Key_Minus:
        if (!group.isValid())
            return false;
        // Left or Minus on a note closes the note's group and moves the focus to its caption.
        m_list->setExpanded(group, false);
        if (!onGroup)
            target = group;
        break;
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!onGroup)
            return false;
        // Space and Enter toggle a group; on a note they fall through to the handler and the tree
        // view.
        m_list->setExpanded(focused, !m_list->isExpanded(focused));
        break;
    default:
        return false;
    }
    if (target.isValid()) {
        if (m_list->isGroupRow(target))
            m_list->focusGroup(target);
        else
            m_list->focusRow(target);
        scrollTo(target);
    }
    return true;
}

void TNotesListView::keyPressEvent(QKeyEvent *event)
{
    if (groupKey(event)) {
        event->accept();
        return;
    }
    // Delete always ends here: it triggers the delete action when one is set and never reaches the
    // tree view.
    if (event->key() == Qt::Key_Delete) {
        if (m_deleteAction) {
            m_deleteAction->activate(QAction::Trigger);
        }
        event->accept();
        return;
    }
    bool handled = false;
    // Keys that neither the groups nor Delete took go to the installed handler first, and only
    // then to the tree view.
    if (m_keyHandler)
        RunGuarded([&] { handled = m_keyHandler(event); });
    if (handled) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TNotesListView::mousePressEvent(QMouseEvent *event)
{
    const QModelIndex row = indexAt(event->position().toPoint()).siblingAtColumn(0);
    // Kept for startDrag, which runs later in the same gesture and must not drag from a press on a
    // caption.
    m_pressOnGroup = m_list->isGroupRow(row);
    // Right clicks never reach the tree view, so its own selection rules and drag start are
    // skipped for them.
    if (event->button() == Qt::RightButton) {
        if (m_pressOnGroup) {
            // The pop-up menu acts on the notes of the group clicked, on view or not.
            m_list->selectGroup(row);
        } else if (row.isValid()) {
            // A right click inside the selection keeps it for the pop-up menu.
            if (selectionModel()->isSelected(row))
                selectionModel()->setCurrentIndex(row, QItemSelectionModel::NoUpdate);
            else
                m_list->focusRow(row);
        }
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

QItemSelectionModel::SelectionFlags TNotesListView::selectionCommand(const QModelIndex &index,
                                                                     const QEvent *event) const
{
    // A click on a group row neither focuses nor selects it.
    if (event && m_list->isGroupRow(index)
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonRelease))
        return QItemSelectionModel::NoUpdate;
    // Keyboard moves, and clicks on notes, keep the tree view's usual selection rule.
    return QTreeView::selectionCommand(index, event);
}

void TNotesListView::startDrag(Qt::DropActions)
{
    // A drag starts only from a focused note, after a press that was not on a caption, while the
    // primary button is still down.
    if (m_pressOnGroup || !IsPrimaryMouseButtonDown() || !m_list->isNoteRow(currentIndex()))
        return;
    auto *drag = new QDrag(this);
    // An empty index list is passed, so the list's mimeData alone decides what the drag carries.
    drag->setMimeData(m_list->mimeData({}));
    // Whatever the target does, the list keeps its rows until the next refill.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool TNotesListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Only a clipped text needs its tooltip, unless the tooltip says more
        // than the cell: the state of the progress picture.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex cell = indexAt(help->pos());
        if (cell.isValid()) {
            QFont font = this->font();
            // A font the model gives the cell is filled in from the view's font, so the text is
            // measured in the face it is drawn in.
            if (const QVariant f = cell.data(Qt::FontRole); f.isValid())
                font = qvariant_cast<QFont>(f).resolve(font);
            const QString text = cell.data(Qt::DisplayRole).toString();
            // The room is the cell's width less 8 pixels, and less the icon and 4 more pixels when
            // the cell shows one. A 150-pixel cell with a 16-pixel icon leaves 150 - 8 - 20 = 122.
            int room = visualRect(cell).width() - 8;
            if (!cell.data(Qt::DecorationRole).isNull())
                room -= iconSize().width() + 4;
            // The tooltip is dropped only when it repeats the text and the text fits. A tooltip
            // that differs from the text, or a clipped text, still shows.
            if (cell.data(Qt::ToolTipRole).toString() == text && QFontMetrics(font).horizontalAdvance(text) <= room) {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}
