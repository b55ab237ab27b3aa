#include "note_editor_commands.h"

#include "add_items_dialog.h"
#include "categories.h"
#include "guarded.h"
#include "items.h"
#include "main_window.h"
#include "modal_dialog.h"
#include "notes_list.h"
#include "options.h"
#include "rich_text.h"

#include <QFile>

bool AddItemsWithDialog(TfrmMain &window)
{
    TAddItemsDialog dialog(&window);
    dialog.FillCategories(window.categories(), FocusedCategoryId(window.categories()));
    dialog.SetQuestionShown(Options().ShowQuestion);
    // The dialog stores each note itself; each is shown and written at once,
    // so that closing the dialog in any way, or a crash, loses none.
    bool stored = false;
    QObject::connect(&dialog, &TAddItemsDialog::noteStored, &window, Guarded([&] {
        stored = true;
        window.RefreshKeepingSelection();
        Items().Save();
    }));
    if (RunDialog(dialog) == QDialog::Accepted)
        Options().ShowQuestion = dialog.QuestionShown();
    return stored;
}

bool EditItemWithDialog(TfrmMain &window)
{
    TNotesList &list = window.notesList();
    const QModelIndex focused = list.selectionModel()->currentIndex();
    TItems &items = Items();
    if (!list.isNoteRow(focused) || !items.Table().isValid(list.bookmark(focused)))
        return false;
    const Bookmark b = list.bookmark(focused);

    TAddItemsDialog dialog(&window);
    dialog.FillCategories(window.categories(), FocusedCategoryId(window.categories()));
    dialog.SetEditMode();
    // A note in the Trash finds no entry and is offered All.
    dialog.SelectCategoryId(items.GetCategoryId(b));
    const QString fileName = items.ContentFileName(b);
    if (!fileName.isEmpty() && QFile::exists(fileName)) {
        QByteArray note;
        QByteArray question;
        SplitQuestionAndNote(fileName, note, question);
        dialog.LoadContent(note, question);
    }
    if (RunDialog(dialog) != QDialog::Accepted)
        return false;

    // The text first: should it fail, the note keeps its old title and category.
    {
        const TItems::ChangeBatch changes(items);
        items.WriteContent(b, dialog.Content());
        items.SetCategoryId(b, dialog.CategoryId());
        items.SetTitle(b, dialog.Title());
    }
    window.vtreeItemsChange();
    items.Save();
    return true;
}
