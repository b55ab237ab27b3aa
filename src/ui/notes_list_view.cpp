#include "notes_list_view.h"

#include "desktop.h"
#include "due_groups.h"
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

    connect(list, &TNotesList::expandedChanged, this, [this](const QModelIndex &group, bool expanded) {
        setExpanded(group, expanded);
    });
    connect(this, &QTreeView::expanded, this, [this](const QModelIndex &group) {
        m_list->setExpanded(group, true);
        fitColumns();
    });
    connect(this, &QTreeView::collapsed, this, [this](const QModelIndex &group) {
        m_list->setExpanded(group, false);
        fitColumns();
        // The note pane empties with the focused row's selection.
        const QModelIndex focused = currentIndex();
        if (focused.isValid())
            selectionModel()->select(focused, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    });
}

void TNotesListView::fitColumns()
{
    for (const int tag : {ColumnTagDueDate, ColumnTagCategory}) {
        const int column = TNotesList::columnOfTag(tag);
        if (!isColumnHidden(column))
            resizeColumnToContents(column);
    }
}

void TNotesListView::setColumnShownByTag(int tag, bool shown)
{
    setColumnHidden(TNotesList::columnOfTag(tag), !shown);
}

void TNotesListView::keyPressEvent(QKeyEvent *event)
{
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    QModelIndex target;
    if (plain && event->key() == Qt::Key_Down)
        target = NoteBelowAcrossGroup(*m_list, currentIndex());
    else if (plain && event->key() == Qt::Key_Up)
        target = NoteAboveAcrossGroup(*m_list, currentIndex());
    if (target.isValid()) {
        m_list->focusRow(target);
        scrollTo(target);
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Delete) {
        if (m_deleteAction) {
            m_deleteAction->activate(QAction::Trigger);
        }
        event->accept();
        return;
    }
    if (m_keyHandler && m_keyHandler(event)) {
        event->accept();
        return;
    }
    QTreeView::keyPressEvent(event);
}

void TNotesListView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton) {
        // A right click inside the selection keeps it for the pop-up menu.
        const QModelIndex row = indexAt(event->position().toPoint()).siblingAtColumn(0);
        if (row.isValid()) {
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
    return QTreeView::selectionCommand(index, event);
}

void TNotesListView::startDrag(Qt::DropActions)
{
    if (!IsPrimaryMouseButtonDown() || !m_list->isNoteRow(currentIndex()))
        return;
    auto *drag = new QDrag(this);
    drag->setMimeData(m_list->mimeData({}));
    // Whatever the target does, the list keeps its rows until the next refill.
    drag->exec(Qt::MoveAction, Qt::MoveAction);
}

bool TNotesListView::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        // Only a clipped text needs its tooltip.
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex cell = indexAt(help->pos());
        if (cell.isValid()) {
            QFont font = this->font();
            if (const QVariant f = cell.data(Qt::FontRole); f.isValid())
                font = qvariant_cast<QFont>(f).resolve(font);
            const QString text = cell.data(Qt::DisplayRole).toString();
            int room = visualRect(cell).width() - 8;
            if (!cell.data(Qt::DecorationRole).isNull())
                room -= iconSize().width() + 4;
            if (QFontMetrics(font).horizontalAdvance(text) <= room) {
                QToolTip::hideText();
                event->ignore();
                return true;
            }
        }
    }
    return QTreeView::viewportEvent(event);
}
