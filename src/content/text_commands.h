#pragma once

#include <QString>
#include <QTextCharFormat>

#include <functional>
#include <optional>

class QTextCursor;
class QTextTable;

// The note editor's formatting commands, on a cursor of the document being
// edited. Each is one undo step and makes only what the RTF writer writes
// and reads back the same.

enum class ListKind { Bulleted, Numbered };

// The kind of list the cursor's paragraph is an item of, if any.
std::optional<ListKind> ListKindAt(const QTextCursor &cursor);

// Makes every paragraph of the selection an item of the kind, continuing a
// list of that kind just above; when they all are such items already, plain
// paragraphs again.
void ToggleList(QTextCursor &cursor, ListKind kind);

// One level deeper (step 1) or shallower (-1): a list item moves to the
// sub-list of that level, leaving the list below its first level; another
// paragraph is indented by one step, never below none.
void ChangeLevel(QTextCursor &cursor, int step);

// Left, centre, right or justified, for every paragraph of the selection.
void SetAlignment(QTextCursor &cursor, Qt::Alignment alignment);

// Changes the format of every stretch of the selection; a picture or
// hidden text keeps what makes it one. Without a selection it does nothing:
// the caret's own style belongs to the editor.
void ChangeSelectionFormat(QTextCursor &cursor, const std::function<void(QTextCharFormat &)> &change);

// A format's colours: no colour stored is "Automatic", which follows the
// theme.
void SetTextColour(QTextCharFormat &format, std::optional<QColor> colour);
void SetHighlightColour(QTextCharFormat &format, std::optional<QColor> colour);

// Character formatting back to the base style (its font and size); a link
// stays a link.
void ClearCharFormat(QTextCharFormat &format, const QTextCharFormat &base);

// The address a link command acts on: the link at the caret or in the
// selection, else empty.
QString LinkAt(const QTextCursor &cursor);
// The selection becomes a link to the address; without a selection, a link
// at the caret, or the address as its own text. False, changing nothing,
// when the address is empty.
bool SetLink(QTextCursor &cursor, const QString &address);
// The link at the caret, or every link in the selection, becomes plain text.
void RemoveLink(QTextCursor &cursor);

// A table of rows × columns at the cursor, as wide as a page's text and
// with a border, the cursor left in its first cell. Null when the size is
// out of bounds (1 to 50 rows and columns).
QTextTable *InsertTable(QTextCursor &cursor, int rows, int columns);

enum class TableEdit { RowAbove, RowBelow, ColumnLeft, ColumnRight, RemoveRow, RemoveColumn };
// Edits the table at the cursor; removing the last row or column removes
// the table. False when the cursor is in no table.
bool EditTable(QTextCursor &cursor, TableEdit edit);
