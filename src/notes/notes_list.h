#pragma once

#include "bookmark.h"
#include "due_groups.h"
#include "date_time.h"

#include <QAbstractItemModel>
#include <QIcon>
#include <QItemSelectionModel>
#include <QList>
#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <vector>

class TCategoryTree;

// Kinds of row in the notes list.
enum class TRowKind : quint8 { Note, Group };

// What one row of the notes list carries: never a copy of note data, only
// where the note is, so every cell is read from the table when painted.
struct NoteRow
{
    ::Bookmark Bookmark; // empty for a group row
    int Group = 0; // due group of a group row
    TRowKind RowKind = TRowKind::Note;
    bool Graded = false; // graded above 2 since the last fill
};

// The notes a search let through, by their place in the table: a note
// passes when it is the very note the bookmark named (same generation).
class NoteFilter
{
public:
    // Room for notes up to this slot, so that many inserts do not grow it step by step.
    void reserve(quint32 slots)
    {
        m_generations.reserve(slots + 1);
        m_generations.resize(slots + 1, 0);
    }
    void insert(Bookmark b);
    bool contains(Bookmark b) const
    {
        return b.slot < m_generations.size() && m_generations[b.slot] == b.generation + 1;
    }
    qsizetype size() const { return m_size; }

private:
    // A note's generation plus one at its slot; 0 where no note passes.
    std::vector<quint32> m_generations;
    qsizetype m_size = 0;
};

// Number of progress pictures: a ring of nine dots.
inline constexpr int ProgressPictureCount = 9;

// The picture of a note that has been through `iterations` reviews of
// `limit`; -1 means no picture.
int ProgressImageIndex(int iterations, int limit);
// The state a progress picture shows, in words: "Learning progress: 3 of 9".
QString ProgressPictureText(int imageIndex);

// The notes of one category as the notes list shows them: group rows at the
// top level holding note rows, or, for the Trash, note rows alone. The
// selection model's current index is the focused row; it rests on a group
// row only when the keyboard put it there (focusGroup), and a group row is
// never selected.
class TNotesList : public QAbstractItemModel
{
    Q_OBJECT

public:
    enum Role {
        TagRole = Qt::UserRole, // header: the column's tag
        ImageIndexRole, // the progress picture's index, or -1
        RowKindRole, // int(TRowKind)
    };

    explicit TNotesList(QObject *parent = nullptr);
    ~TNotesList() override;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    // A note's first cell carries its progress picture's state in words: as
    // its description, after its text in its accessible name and tooltip.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;
    Qt::DropActions supportedDragActions() const override;

    QItemSelectionModel *selectionModel() const { return m_selection.get(); }

    // The category column's look-up; nothing named while none is set.
    void setCategoryTree(const TCategoryTree *tree) { m_categories = tree; }
    // The progress pictures, in index order.
    void setPictures(QList<QIcon> pictures) { m_pictures = std::move(pictures); }

    // The column of a tag, or -1.
    static int columnOfTag(int tag);

    // The record of a row, or nullptr for an invalid index.
    const NoteRow *row(const QModelIndex &index) const;
    bool isGroupRow(const QModelIndex &index) const;
    bool isNoteRow(const QModelIndex &index) const;
    Bookmark bookmark(const QModelIndex &index) const;
    // The group row of a group number, or invalid.
    QModelIndex groupRow(int group) const;
    // The flat list of the Trash has no groups.
    bool isFlat() const { return m_flat; }

    // Whether the view shows a group's notes; the view follows expandedChanged.
    bool isExpanded(const QModelIndex &index) const;
    void setExpanded(const QModelIndex &index, bool expanded);
    // Which groups are open, one bit per group number; none at first. A
    // group keeps its state through every refill and in every category.
    quint32 expandedGroups() const { return m_expandedGroups; }
    void setExpandedGroups(quint32 groups);

    void setGraded(const QModelIndex &index, bool graded);

    // Only the notes the filter lets through are listed from the next fill
    // on; none for no filter.
    void setFilter(std::shared_ptr<const NoteFilter> filter)
    {
        m_filterToCome = {};
        m_filter = std::move(filter);
    }
    // A filter still being made (a search on another thread): the next fill
    // walks the table meanwhile and takes the filter when it must. An
    // invalid future, or one that gives null, is no filter.
    using FilterToCome = std::shared_future<std::shared_ptr<const NoteFilter>>;
    void setFilter(FilterToCome filter)
    {
        m_filter = nullptr;
        m_filterToCome = std::move(filter);
    }
    // After a fill or clear(); a filter to come counts once it has come.
    bool isFiltered() const { return m_filter != nullptr; }

    // Empties the list.
    void clear();
    // Fills the list anew with the notes of one category in the table's
    // order under their due groups (flat for the Trash) and sorts the groups.
    // The list is rebuilt as one change, so a view repaints and lays out once.
    void fill(const QString &categoryId);
    // The view of All in one walk over the table: the notes of no category
    // first, then those of each id in turn, as filling for each would give.
    void fillAll(const QStringList &categoryIds);

    // The note rows among the selected rows, in list order.
    QModelIndexList selectedNoteRows() const;
    // Removes note rows; group rows stay even when emptied.
    void removeNoteRows(const QModelIndexList &rows);
    // Every row of one column, group rows and notes, changed: a repaint.
    void repaintAll();

    // Focuses a row, selecting it alone (invalid: no focus, no selection).
    void focusRow(const QModelIndex &index);
    // Puts the focus on a group row, selecting nothing, so that the keyboard
    // can open and close it.
    void focusGroup(const QModelIndex &group);
    // Selects every note of the list, those of closed groups too; the focus stays.
    void selectAllNotes();
    // Focuses a group row and selects its notes, on view or not.
    void selectGroup(const QModelIndex &group);

    // The selected notes, in list order.
    QList<Bookmark> selectedNotes() const;
    // Selects those notes in one walk and focuses and selects `focused`
    // (opening its group); notes no longer listed are left out. A bookmark
    // outlives a refill, so the selection comes back without a look at ids.
    // Gives the focused row, or invalid.
    QModelIndex selectNotes(const QList<Bookmark> &notes, Bookmark focused);

    // A row in full tree order, children of collapsed groups counted.
    QModelIndex rowAfter(const QModelIndex &index) const;
    QModelIndex rowBefore(const QModelIndex &index) const;

signals:
    void expandedChanged(const QModelIndex &index, bool expanded);
    // The note pane should show the focused row again.
    void showFocusedRequested();

private:
    friend class NotesSelection;
    struct TopRow
    {
        NoteRow row;
        bool expanded = false;
        std::vector<NoteRow> children;
    };

    void appendNote(Bookmark b, int group);
    bool passes(Bookmark b) const { return !m_filter || m_filter->contains(b); }
    // The filter to come, once it has come.
    void takeFilter();
    // Takes it if it has come, so that the rest of a walk skips what it leaves out.
    void takeFilterIfCome();
    // Takes out the notes listed before the filter came that it leaves out.
    void dropNotesFilteredOut();
    // Adds the note rows under `group` (invalid: the top level) to the selection.
    void selectNotesOf(QItemSelection &selection, const QModelIndex &group) const;
    void sortGroups();
    NoteRow *rowAt(const QModelIndex &index);

    std::vector<TopRow> m_top;
    std::shared_ptr<const NoteFilter> m_filter;
    FilterToCome m_filterToCome;
    bool m_flat = false;
    quint32 m_expandedGroups = 0;
    bool m_groupFocusAllowed = false;
    const TCategoryTree *m_categories = nullptr;
    QList<QIcon> m_pictures;
    std::unique_ptr<QItemSelectionModel> m_selection;
};

// MIME type of notes dragged from the list; the list's selection says which.
inline const QString NotesMimeType = QStringLiteral("application/x-ravelstock-notes");

// The notes list's operations, named as the main window calls them.
void FillNotesList(TNotesList &list, const QString &categoryId);
// The focused note's id; empty when no row or a group row is focused.
QString SelectedNoteId(const TNotesList &list);
// Focuses, selects alone and opens the group of the note with that id; an
// empty or unknown id changes nothing. Gives the row.
QModelIndex SelectNoteById(TNotesList &list, const QString &id);

// Where the arrow keys go when the next or previous row is a group row,
// which cannot take the focus: the first note of the next group, or the last
// note of the previous one. Invalid when the list's own handling applies.
QModelIndex NoteBelowAcrossGroup(const TNotesList &list, const QModelIndex &focused);
QModelIndex NoteAboveAcrossGroup(const TNotesList &list, const QModelIndex &focused);
