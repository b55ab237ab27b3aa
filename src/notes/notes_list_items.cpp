// The notes store's operations on the notes list's selection.
#include "items.h"
#include "notes_list.h"

namespace {

// Takes the selected note rows once, in list order, and hands each row's bookmark to fn;
// selectedNoteRows leaves out group rows, so fn only ever sees notes.
template <typename Fn>
void forEachSelectedNote(TNotesList &list, Fn fn)
{
    for (const QModelIndex &i : list.selectedNoteRows())
        fn(list.bookmark(i));
}

} // namespace

// A note already in the Trash is deleted from the table, any other is moved to the Trash; then the
// rows leave the list and the focus goes to the row after the last selected one, when there is
// one.
void TItems::DeleteSelectedItems(TNotesList &list)
{
    const ChangeBatch batch(*this);
    const QModelIndexList rows = list.selectedNoteRows();
    if (rows.isEmpty())
        return;
    for (const QModelIndex &i : rows) {
        const Bookmark b = list.bookmark(i);
        if (GetCategoryId(b) == TrashCategoryId)
            DeleteItem(b);
        else
            SetCategoryId(b, TrashCategoryId);
    }
    const QModelIndex last = rows.last();
    // Persistent, so it still names the same row after the rows before it are removed; past the
    // end of its group it is invalid and no row gets the focus.
    QPersistentModelIndex next = last.sibling(last.row() + 1, 0);
    // No focus while the rows go, or the selection would hand it to a group row.
    list.focusRow(QModelIndex());
    list.removeNoteRows(rows);
    if (next.isValid())
        list.focusRow(next);
    emit list.showFocusedRequested();
    Save();
}

void TItems::MoveSelectedItems(TNotesList &list, const QString &categoryId)
{
    const ChangeBatch batch(*this);
    forEachSelectedNote(list, [&](Bookmark b) { SetCategoryId(b, categoryId); });
}

void TItems::RestartSelectedItems(TNotesList &list)
{
    const ChangeBatch batch(*this);
    forEachSelectedNote(list, [&](Bookmark b) { RestartItem(b, 2.5f); });
    Save();
}

void TItems::PostponeSelectedItems(TNotesList &list)
{
    const ChangeBatch batch(*this);
    forEachSelectedNote(list, [&](Bookmark b) { PostponeItem(b); });
    Save();
}
