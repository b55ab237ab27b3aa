#pragma once

#include "category_tree.h"

#include <QModelIndex>
#include <QString>

class QStandardItemModel;

// The categories store: operations on the one category tree, which holds the
// categories in memory. Categories.xml is read into it at start-up and
// written from it, live categories only, at each change that must last.
// "Focused" is the current index of the tree's selection model.

// Adds All and Trash, captioned in the user's language.
void CreateCategoryRoots(TCategoryTree &tree);
// Adds the categories of Categories.xml under All (none when there is no
// file; All and Trash are made first when missing), sorts the tree and
// expands All. A missing or damaged file is replaced from its backup (see
// LoadTable). Throws AppError naming the file and the problem when neither
// can be read; the tree and the file stay as they were.
void LoadCategories(TCategoryTree &tree);
// Writes the children of All, in tree order, keeping the previous file as
// Categories.xml.Backup. Trashed categories are not written. Throws AppError
// when the collection is read-only or the file cannot be written.
void SaveCategories(const TCategoryTree &tree);
// True while a change to the categories has not reached the disk.
bool CategoriesUnsaved();

// Appends "New Category" under All, focuses it, asks the view to edit its
// name and writes the file. Gives the new node.
QModelIndex AddCategory(TCategoryTree &tree);
// Names a user category with the first 128 characters of the text and writes
// the file; an empty text changes nothing. Does not sort: the view calls
// SortCategorySiblings when the in-place edit ends.
void RenameCategory(TCategoryTree &tree, const QModelIndex &node, const QString &text);
void SortCategorySiblings(TCategoryTree &tree, const QModelIndex &node);

inline constexpr int CategoryNotDeleted = 0;
inline constexpr int CategoryTrashed = 1;
inline constexpr int CategoryDeleted = 2;
// Acts on the focused user category: a live one becomes the last child of
// Trash and the file is written; a trashed one is deleted for good
// once the user confirms, and the file written. Leaves its notes alone.
int DeleteCategory(TCategoryTree &tree);
// DeleteCategory, then, when the category is gone for good, its notes too.
int DeleteCategoryWithNotes(TCategoryTree &tree);
// Drops a user category on All or Trash: it joins the root's children, which
// are sorted; the root is expanded and the file written. Otherwise nothing.
void MoveCategory(TCategoryTree &tree, const QModelIndex &node, const QModelIndex &targetRoot);
// At program end: deletes the notes in the Trash and of every trashed
// category, then the trashed categories, and writes both files, once each,
// after a snapshot. An empty Trash changes and writes nothing.
void EmptyTrash(TCategoryTree &tree);

// The first node, in the order All, its children, Trash, its children, whose
// id is exactly the id (the empty id is All's); invalid when there is none.
QModelIndex FindCategory(const TCategoryTree &tree, const QString &id);
// The found node's name, or empty.
QString CategoryName(const TCategoryTree &tree, const QString &id);
QString FocusedCategoryId(const TCategoryTree &tree);
QString FocusedCategoryName(const TCategoryTree &tree);
// Focuses and selects the category of the id, or All when it no longer exists.
void SelectCategory(TCategoryTree &tree, const QString &id);

bool IsAllOrTrash(const TCategoryTree &tree, const QModelIndex &node);
bool IsCategoryFocused(const TCategoryTree &tree);
bool IsAllFocused(const TCategoryTree &tree);
bool IsTrashFocused(const TCategoryTree &tree);
QModelIndex AllNode(const TCategoryTree &tree);
QModelIndex TrashNode(const TCategoryTree &tree);

// The choices of the note editor's category box (a QComboBox's own model
// will do): All, then every live category in tree order. DisplayRole is the
// caption, Qt::UserRole the id, CategoryImageRole the image index.
inline constexpr int CategoryImageRole = Qt::UserRole + 1;
void FillCategoryChoices(const TCategoryTree &tree, QStandardItemModel &choices);
