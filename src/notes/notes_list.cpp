/*
 * Presents the notes table as a Qt item model with two levels. Due-date group rows sit at the top
 * with note rows as their children; for the trash category, note rows sit alone at the top. fill
 * and fillAll rebuild m_top from one walk over the table, picking up a filter that may still be
 * arriving on a std::future, and sortGroups then orders the groups by number. Open groups are
 * remembered as bits of m_expandedGroups, so a group rebuilt later opens as it was. NotesSelection
 * keeps the current row off group rows except inside focusGroup, and the select and focus methods
 * drive it.
 */
#include "notes_list.h"

#include "categories.h"
#include "due_groups.h"
#include "items.h"
#include "options.h"
#include "translate.h"

#include <QFont>
#include <QHash>
#include <QMimeData>

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// The columns in view order. ColumnCaptions must list its captions in the same order, since
// headerData indexes both arrays by section.
constexpr int ColumnTags[] = {ColumnTagNote, ColumnTagDueDate, ColumnTagCategory};
constexpr int ColumnCount = int(std::size(ColumnTags));
// N_ only marks the captions; headerData translates them each time it is asked.
const char *const ColumnCaptions[] = {N_("Note"), N_("Due Date"), N_("Category")};

} // namespace

// Refuses the focus on group rows, wherever the request comes from, but
// for TNotesList::focusGroup; a click on a group's caption leaves the shown
// note as it is.
class NotesSelection : public QItemSelectionModel
{
public:
    explicit NotesSelection(TNotesList *list) : QItemSelectionModel(list), m_list(list) { }

    // m_groupFocusAllowed is true only for the length of focusGroup's own call. Any other attempt
    // to make a group row current, from a view or from code, is dropped before the base class sees
    // it.
    void setCurrentIndex(const QModelIndex &index, QItemSelectionModel::SelectionFlags command) override
    {
        if (m_list->isGroupRow(index) && !m_list->m_groupFocusAllowed)
            return;
        QItemSelectionModel::setCurrentIndex(index, command);
    }

private:
    TNotesList *m_list;
};

// Maps a note's iterations onto a picture number from 0 to ProgressPictureCount - 1, or -1. The
// first and the last iteration are pinned to the first and last pictures; between them the share
// of the limit is scaled in 64 bits. With 10 pictures and a limit of 20, 5 iterations give 10 * 5
// / 20 - 1 = 1, and 0 iterations give -1. Results outside the range are left for callers to
// reject.
int ProgressImageIndex(int iterations, int limit)
{
    if (iterations == 1)
        return 0;
    if (iterations == limit)
        return ProgressPictureCount - 1;
    if (limit == 0)
        return -1;
    return qint64(ProgressPictureCount) * iterations / limit - 1;
}

QString ProgressPictureText(int imageIndex)
{
    // Counts from 1 for the reader, while picture numbers count from 0.
    return Tr("Learning progress: %1 of %2").arg(imageIndex + 1).arg(ProgressPictureCount);
}

// The selection model takes this list as its model.
TNotesList::TNotesList(QObject *parent)
    : QAbstractItemModel(parent), m_selection(std::make_unique<NotesSelection>(this))
{ }

TNotesList::~TNotesList() = default;

// A child row's internal id is its group's row plus one; top-level rows have 0.
QModelIndex TNotesList::index(int row, int column, const QModelIndex &parent) const
{
    // hasIndex checks row and column against rowCount and columnCount of the parent, so an
    // out-of-range request gives an invalid index.
    if (!hasIndex(row, column, parent))
        return {};
    // For example, the third note of the group at top row 1 gets row 2 and internal id 2.
    return createIndex(row, column, parent.isValid() ? quintptr(parent.row() + 1) : quintptr(0));
}

QModelIndex TNotesList::parent(const QModelIndex &child) const
{
    if (!child.isValid() || child.internalId() == 0)
        return {};
    // Decodes the parent's top row from the internal id; group rows always sit in column 0.
    return createIndex(int(child.internalId() - 1), 0, quintptr(0));
}

int TNotesList::rowCount(const QModelIndex &parent) const
{
    if (!parent.isValid())
        return int(m_top.size());
    // Only a top row's first column has children, and children have none. In flat mode the top
    // rows' children lists stay empty, so they report 0 as well.
    if (parent.column() > 0 || parent.internalId() != 0)
        return 0;
    return int(m_top[size_t(parent.row())].children.size());
}

int TNotesList::columnCount(const QModelIndex &) const
{
    return ColumnCount;
}

bool TNotesList::hasChildren(const QModelIndex &parent) const
{
    return rowCount(parent) > 0;
}

const NoteRow *TNotesList::row(const QModelIndex &index) const
{
    // Shares rowAt's bounds-checked lookup; rowAt changes nothing.
    return const_cast<TNotesList *>(this)->rowAt(index);
}

NoteRow *TNotesList::rowAt(const QModelIndex &index)
{
    // Indexes of other models, and indexes whose rows have since gone, give null rather than
    // reading out of range.
    if (!index.isValid() || index.model() != this)
        return nullptr;
    if (index.internalId() == 0)
        return size_t(index.row()) < m_top.size() ? &m_top[size_t(index.row())].row : nullptr;
    const size_t group = size_t(index.internalId() - 1);
    if (group >= m_top.size() || size_t(index.row()) >= m_top[group].children.size())
        return nullptr;
    return &m_top[group].children[size_t(index.row())];
}

bool TNotesList::isGroupRow(const QModelIndex &index) const
{
    const NoteRow *r = row(index);
    return r && r->RowKind == TRowKind::Group;
}

bool TNotesList::isNoteRow(const QModelIndex &index) const
{
    const NoteRow *r = row(index);
    return r && r->RowKind == TRowKind::Note;
}

Bookmark TNotesList::bookmark(const QModelIndex &index) const
{
    const NoteRow *r = row(index);
    return r ? r->Bookmark : Bookmark();
}

int TNotesList::columnOfTag(int tag)
{
    for (int c = 0; c < ColumnCount; ++c) {
        if (ColumnTags[c] == tag)
            return c;
    }
    // A tag without a column gives -1.
    return -1;
}

QVariant TNotesList::data(const QModelIndex &index, int role) const
{
    const NoteRow *r = row(index);
    if (!r)
        return {};
    const int tag = ColumnTags[index.column()];
    if (r->RowKind == TRowKind::Group) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::ToolTipRole: {
            // Group rows are always top rows, so index.row() is their place in m_top.
            const TopRow &top = m_top[size_t(index.row())];
            return GroupRowText(r->Group, int(top.children.size()), top.expanded, tag);
        }
        case Qt::FontRole: {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        // Group captions are grey and carry no picture.
        case Qt::ForegroundRole:
            return QColor(128, 128, 128);
        case ImageIndexRole:
            return -1;
        case RowKindRole:
            return int(TRowKind::Group);
        default:
            return {};
        }
    }
    // A note deleted behind the list's back shows nothing rather than failing a paint.
    const NotesTable &table = Items().Table();
    if (!table.isValid(r->Bookmark))
        return {};
    const auto text = [&] {
        return NoteRowText(r->Bookmark, tag, [this](const QString &id) {
            // With no category list set, the category column shows an empty name.
            return m_categories ? CategoryName(*m_categories, id) : QString();
        });
    };
    // The picture's state in words, for those who cannot see it.
    const auto progress = [&]() -> QString {
        // Only the note column has a picture.
        const int picture = tag == ColumnTagNote
            ? ProgressImageIndex(table.record(r->Bookmark).iterations, Options().MaxIterations)
            : -1;
        return picture >= 0 && picture < ProgressPictureCount ? ProgressPictureText(picture) : QString();
    };
    switch (role) {
    case Qt::DisplayRole:
        return text();
    case Qt::ToolTipRole: {
        const QString state = progress();
        // The tooltip adds the progress as a second line when there is one.
        return state.isEmpty() ? text() : text() + u'\n' + state;
    }
    case Qt::AccessibleTextRole: {
        const QString state = progress();
        // Gives nothing when the note has no picture state.
        return state.isEmpty() ? QVariant() : QVariant(QStringLiteral("%1, %2").arg(text(), state));
    }
    case Qt::AccessibleDescriptionRole: {
        const QString state = progress();
        return state.isEmpty() ? QVariant() : QVariant(state);
    }
    case Qt::FontRole:
        // Bold marks a due note until setGraded marks its row.
        if (!r->Graded && Items().IsDue(r->Bookmark)) {
            QFont bold;
            bold.setBold(true);
            return bold;
        }
        return {};
    case ImageIndexRole:
    case Qt::DecorationRole: {
        if (tag != ColumnTagNote)
            return role == ImageIndexRole ? QVariant(-1) : QVariant();
        const int picture = ProgressImageIndex(table.record(r->Bookmark).iterations, Options().MaxIterations);
        // ImageIndexRole returns the raw number, even out of range; the decoration is given only
        // for a number inside m_pictures.
        if (role == ImageIndexRole)
            return picture;
        if (picture >= 0 && picture < m_pictures.size())
            return m_pictures[picture];
        return {};
    }
    case RowKindRole:
        return int(TRowKind::Note);
    default:
        return {};
    }
}

QVariant TNotesList::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Only horizontal sections within the column count have captions.
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return {};
    if (role == Qt::DisplayRole)
        return Tr(ColumnCaptions[section]);
    // TagRole gives the column's tag, the reverse of columnOfTag.
    if (role == TagRole)
        return ColumnTags[section];
    return {};
}

Qt::ItemFlags TNotesList::flags(const QModelIndex &index) const
{
    const NoteRow *r = row(index);
    if (!r)
        return Qt::NoItemFlags;
    // Group rows can be selected but not dragged.
    if (r->RowKind == TRowKind::Group)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // ItemNeverHasChildren spares views from asking a note row for children.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled | Qt::ItemNeverHasChildren;
}

QStringList TNotesList::mimeTypes() const
{
    return {NotesMimeType};
}

QMimeData *TNotesList::mimeData(const QModelIndexList &) const
{
    auto *mime = new QMimeData;
    // The drag carries the type alone, with an empty payload.
    mime->setData(NotesMimeType, QByteArray());
    return mime;
}

Qt::DropActions TNotesList::supportedDragActions() const
{
    return Qt::MoveAction;
}

QModelIndex TNotesList::groupRow(int group) const
{
    // A flat list has no group rows.
    if (m_flat)
        return {};
    for (size_t r = 0; r < m_top.size(); ++r) {
        if (m_top[r].row.Group == group)
            return createIndex(int(r), 0, quintptr(0));
    }
    return {};
}

bool TNotesList::isExpanded(const QModelIndex &index) const
{
    return isGroupRow(index) && m_top[size_t(index.row())].expanded;
}

void TNotesList::setExpanded(const QModelIndex &index, bool expanded)
{
    // Note rows and invalid indexes are ignored.
    if (!isGroupRow(index))
        return;
    TopRow &top = m_top[size_t(index.row())];
    // An unchanged state sends no signals.
    if (top.expanded == expanded)
        return;
    top.expanded = expanded;
    // One bit per group number. This lets the state outlive the rows that fill, fillAll and clear
    // rebuild, and appendNote and fillAll read it when they make a group again.
    if (expanded)
        m_expandedGroups |= 1u << top.row.Group;
    else
        m_expandedGroups &= ~(1u << top.row.Group);
    const QModelIndex first = index.siblingAtColumn(0);
    // The caption's count shows only while the group is open.
    emit dataChanged(first, first, {Qt::DisplayRole, Qt::ToolTipRole});
    // Lets the view open or close the row to match the model.
    emit expandedChanged(first, expanded);
}

void TNotesList::setExpandedGroups(quint32 groups)
{
    // The mask is set first so that groups absent now take this state when a later fill makes
    // them; setExpanded reaches only rows that exist.
    m_expandedGroups = groups;
    for (size_t r = 0; r < m_top.size(); ++r) {
        if (m_top[r].row.RowKind == TRowKind::Group)
            setExpanded(index(int(r), 0), groups & (1u << m_top[r].row.Group));
    }
}

void TNotesList::setGraded(const QModelIndex &index, bool graded)
{
    NoteRow *r = rowAt(index);
    if (!r || r->RowKind != TRowKind::Note || r->Graded == graded)
        return;
    r->Graded = graded;
    // Only the font depends on Graded, so only FontRole changes, across the whole row.
    emit dataChanged(index.siblingAtColumn(0), index.siblingAtColumn(ColumnCount - 1), {Qt::FontRole});
}

namespace {

// Notes walked, less one, between looks whether a filter to come has come.
constexpr qsizetype LookForFilterEvery = 1023;

} // namespace

void TNotesList::takeFilter()
{
    // get blocks until the filter is ready; the exchange leaves m_filterToCome invalid, so a
    // second call does nothing.
    if (m_filterToCome.valid())
        m_filter = std::exchange(m_filterToCome, {}).get();
}

void TNotesList::takeFilterIfCome()
{
    // A zero wait polls without blocking the walk.
    if (m_filterToCome.valid() && m_filterToCome.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
        takeFilter();
}

void TNotesList::clear()
{
    // Waits for and takes any pending filter before emptying the rows.
    takeFilter();
    beginResetModel();
    m_top.clear();
    m_flat = false;
    endResetModel();
}

void TNotesList::appendNote(Bookmark b, int group)
{
    NoteRow note;
    note.Bookmark = b;
    if (m_flat) {
        // Flat rows are notes at the top level; the group number is not used.
        m_top.push_back({note, false, {}});
        return;
    }
    // At most six groups: a look along the top level is the quickest find.
    auto it = std::find_if(m_top.begin(), m_top.end(), [group](const TopRow &t) { return t.row.Group == group; });
    if (it == m_top.end()) {
        NoteRow g;
        g.Group = group;
        g.RowKind = TRowKind::Group;
        // A new group opens if its bit is set in m_expandedGroups.
        m_top.push_back({g, bool(m_expandedGroups & (1u << group)), {}});
        it = m_top.end() - 1;
    }
    it->children.push_back(note);
}

void TNotesList::dropNotesFilteredOut()
{
    // Group rows never count as filtered out, since only note rows are tested.
    const auto out = [this](const NoteRow &r) { return r.RowKind == TRowKind::Note && !passes(r.Bookmark); };
    for (TopRow &t : m_top)
        std::erase_if(t.children, out);
    // A group holds notes from its making on; one emptied here goes.
    std::erase_if(m_top, [&out](const TopRow &t) {
        // In flat mode the top rows are notes, so out() removes them here.
        return out(t.row) || (t.row.RowKind == TRowKind::Group && t.children.empty());
    });
}

void TNotesList::sortGroups()
{
    if (m_flat)
        return;
    // Orders the groups by number. Each group keeps its notes in the order they were appended.
    std::stable_sort(m_top.begin(), m_top.end(),
                     [](const TopRow &a, const TopRow &b) { return a.row.Group < b.row.Group; });
}

// Stores generation + 1 so that 0 means an empty slot, even for a bookmark of generation 0. The
// array at least doubles: on an empty array slot 5 gives 6 entries, then slot 6 gives 12. m_size
// counts only slots filled for the first time, so a repeated slot, even with a newer generation,
// replaces without counting.
void NoteFilter::insert(Bookmark b)
{
    if (b.slot >= m_generations.size())
        m_generations.resize(std::max<size_t>(b.slot + 1, m_generations.size() * 2), 0);
    quint32 &generation = m_generations[b.slot];
    m_size += generation == 0;
    generation = b.generation + 1;
}

void TNotesList::fill(const QString &categoryId)
{
    beginResetModel();
    m_top.clear();
    // The trash shows its notes without groups.
    m_flat = categoryId == TrashCategoryId;
    // One clock serves every note of the walk.
    const DueGroupClock clock;
    const NotesTable &table = Items().Table();
    // A filter to come lets every note through the walk until it has come.
    const bool filterToCome = m_filterToCome.valid();
    qsizetype walked = 0;
    for (const Bookmark b : table) {
        // True when walked reaches 1024, 2048 and so on, so a ready filter is taken during a long
        // walk without polling on each note.
        if ((++walked & LookForFilterEvery) == 0)
            takeFilterIfCome();
        const NoteRecord &r = table.record(b);
        if (passes(b) && r.categoryId == categoryId)
            appendNote(b, clock.group(r.dueDate, r.status));
    }
    // Waits for a filter still pending, so that the drop below and every later passes call use it.
    takeFilter();
    // Needed only when notes went through before the filter came; with nothing pending at the
    // start, the walk already applied the current filter.
    if (filterToCome)
        dropNotesFilteredOut();
    sortGroups();
    endResetModel();
}

void TNotesList::fillAll(const QStringList &categoryIds)
{
    beginResetModel();
    m_top.clear();
    // fillAll always groups, whatever the ids.
    m_flat = false;
    // The rank of each id in the view: no category first, then the ids' order.
    QHash<QString, int> rank;
    rank.reserve(categoryIds.size() + 1);
    // Rank 0 puts notes without a category first.
    rank.insert(QString(), 0);
    // For the ids a, b, a the ranks are a 1 and b 2; bucket 3 stays empty.
    for (qsizetype i = 0; i < categoryIds.size(); ++i) {
        // A repeated id counts at its first place.
        if (!rank.contains(categoryIds[i]))
            rank.insert(categoryIds[i], int(i) + 1);
    }

    // One walk sorts the notes into a bucket per rank; reading the buckets in
    // rank order gives each group its notes in the order of the view.
    struct Entry
    {
        Bookmark b;
        int group;
    };
    // One bucket per place in the list, plus the one for no category.
    std::vector<std::vector<Entry>> buckets(size_t(categoryIds.size()) + 1);
    // Counted before the final filter, so the reserve below may exceed the notes that stay.
    size_t groupSizes[GroupCompleted + 1] = {};
    const DueGroupClock clock;
    const NotesTable &table = Items().Table();
    qsizetype walked = 0;
    for (const Bookmark b : table) {
        if ((++walked & LookForFilterEvery) == 0)
            takeFilterIfCome();
        // The filter first: it costs a look-up in an array, the category a
        // hash of its id. A filter to come lets every note through here.
        if (!passes(b))
            continue;
        const NoteRecord &r = table.record(b);
        const auto found = rank.constFind(r.categoryId);
        // Notes of categories not in the list are left out.
        if (found != rank.cend()) {
            const int group = clock.group(r.dueDate, r.status);
            buckets[size_t(found.value())].push_back({b, group});
            ++groupSizes[group];
        }
    }
    // Groups are made in the order their first note comes, as filling
    // category by category does; sortGroups puts them in order anyway.
    int slotOfGroup[GroupCompleted + 1];
    // -1 marks a group not yet made.
    std::fill(std::begin(slotOfGroup), std::end(slotOfGroup), -1);
    for (size_t t = 0; t < m_top.size(); ++t)
        slotOfGroup[m_top[t].row.Group] = int(t);
    // Waits for a filter still pending before the second pass.
    takeFilter();
    for (const std::vector<Entry> &bucket : buckets) {
        for (const Entry &e : bucket) {
            // Drops notes that went through before the filter came; with nothing pending, this
            // repeats the earlier answer.
            if (!passes(e.b))
                continue;
            int &slot = slotOfGroup[e.group];
            if (slot < 0) {
                NoteRow g;
                g.Group = e.group;
                g.RowKind = TRowKind::Group;
                m_top.push_back({g, bool(m_expandedGroups & (1u << e.group)), {}});
                slot = int(m_top.size()) - 1;
                m_top.back().children.reserve(groupSizes[e.group]);
            }
            NoteRow note;
            note.Bookmark = e.b;
            m_top[size_t(slot)].children.push_back(note);
        }
    }
    sortGroups();
    endResetModel();
}

QModelIndexList TNotesList::selectedNoteRows() const
{
    QModelIndexList rows;
    // selectedRows lists only rows selected in every column; group rows are dropped here.
    for (const QModelIndex &i : m_selection->selectedRows(0)) {
        if (isNoteRow(i))
            rows << i;
    }
    auto key = [](const QModelIndex &i) {
        // Top rows sort as (row, -1) and children as (group row, row), which is top-to-bottom view
        // order: a group's notes come after their group row.
        const int group = i.internalId() == 0 ? i.row() : int(i.internalId() - 1);
        const int child = i.internalId() == 0 ? -1 : i.row();
        return std::pair(group, child);
    };
    std::sort(rows.begin(), rows.end(), [&key](const QModelIndex &a, const QModelIndex &b) { return key(a) < key(b); });
    return rows;
}

void TNotesList::removeNoteRows(const QModelIndexList &rows)
{
    // Per parent, from the last row up, so the rows still to go keep their numbers.
    std::vector<std::pair<int, int>> keys; // (parent row or -1, row)
    for (const QModelIndex &i : rows) {
        if (isNoteRow(i))
            keys.emplace_back(i.internalId() == 0 ? -1 : int(i.internalId() - 1), i.row());
    }
    // Sorting puts the runs together; unique drops repeats, such as one row listed once per
    // column.
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    size_t end = keys.size();
    // With keys (0,2), (0,3), (0,5), (1,0), the rows go in the order (1,0), then (0,5), then (0,2)
    // to (0,3), as three removals.
    while (end > 0) {
        // The longest run of consecutive rows ending at keys[end - 1].
        size_t begin = end - 1;
        while (begin > 0 && keys[begin - 1].first == keys[end - 1].first
               && keys[begin - 1].second == keys[begin].second - 1)
            --begin;
        const int parentRow = keys[end - 1].first;
        const int first = keys[begin].second;
        const int last = keys[end - 1].second;
        const QModelIndex parent = parentRow < 0 ? QModelIndex() : createIndex(parentRow, 0, quintptr(0));
        beginRemoveRows(parent, first, last);
        if (parentRow < 0) {
            // Only flat lists have note rows at the top level.
            m_top.erase(m_top.begin() + first, m_top.begin() + last + 1);
        } else {
            auto &children = m_top[size_t(parentRow)].children;
            children.erase(children.begin() + first, children.begin() + last + 1);
        }
        endRemoveRows();
        // A group emptied here stays as a row; only its count changes.
        if (parentRow >= 0) {
            // The group's count in its caption.
            emit dataChanged(parent, parent, {Qt::DisplayRole, Qt::ToolTipRole});
        }
        end = begin;
    }
}

void TNotesList::repaintAll()
{
    // With no rows, index(0, 0) would be invalid.
    if (m_top.empty())
        return;
    emit dataChanged(index(0, 0), index(int(m_top.size()) - 1, ColumnCount - 1));
    // A dataChanged range must share one parent, so each group's children get their own signal.
    for (size_t r = 0; r < m_top.size(); ++r) {
        if (!m_top[r].children.empty()) {
            const QModelIndex parent = index(int(r), 0);
            emit dataChanged(index(0, 0, parent), index(int(m_top[r].children.size()) - 1, ColumnCount - 1, parent));
        }
    }
}

void TNotesList::focusRow(const QModelIndex &index)
{
    if (!index.isValid()) {
        // An invalid index clears both the selection and the current row.
        m_selection->clear();
        m_selection->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
        return;
    }
    const QModelIndex first = index.siblingAtColumn(0);
    // Opens the group so the row can be seen.
    if (first.parent().isValid())
        setExpanded(first.parent(), true);
    // A group index passed here is refused by NotesSelection.
    m_selection->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TNotesList::focusGroup(const QModelIndex &group)
{
    if (!isGroupRow(group))
        return;
    m_groupFocusAllowed = true;
    // Clear empties the selection while the current row moves to the group.
    m_selection->setCurrentIndex(group.siblingAtColumn(0), QItemSelectionModel::Clear);
    m_groupFocusAllowed = false;
}

void TNotesList::selectNotesOf(QItemSelection &selection, const QModelIndex &group) const
{
    const int children = rowCount(group);
    if (children > 0)
        selection.select(index(0, 0, group), index(children - 1, ColumnCount - 1, group));
}

void TNotesList::selectGroup(const QModelIndex &group)
{
    if (!isGroupRow(group))
        return;
    // Focus comes first, since focusGroup's Clear would wipe out the notes selected next.
    focusGroup(group);
    QItemSelection notes;
    selectNotesOf(notes, group.siblingAtColumn(0));
    m_selection->select(notes, QItemSelectionModel::ClearAndSelect);
}

void TNotesList::selectAllNotes()
{
    QItemSelection all;
    if (m_flat) {
        // In a flat list the root's rows are the notes.
        selectNotesOf(all, QModelIndex());
    } else {
        for (int r = 0; r < int(m_top.size()); ++r)
            selectNotesOf(all, index(r, 0));
    }
    // Group rows themselves stay unselected.
    m_selection->select(all, QItemSelectionModel::ClearAndSelect);
}

QList<Bookmark> TNotesList::selectedNotes() const
{
    QList<Bookmark> notes;
    // The notes come in view order, from selectedNoteRows.
    for (const QModelIndex &i : selectedNoteRows())
        notes << bookmark(i);
    return notes;
}

QModelIndex TNotesList::selectNotes(const QList<Bookmark> &notes, Bookmark focused)
{
    // With nothing to select, the selection is left untouched.
    if (notes.isEmpty() && focused.isNull())
        return {};
    // The generation wanted in each slot: one look per row, no hashing.
    // Generations start at 1, so 0 wants nothing.
    std::vector<quint32> wanted;
    auto take = [&wanted](Bookmark b) {
        if (b.isNull())
            return;
        if (b.slot >= wanted.size())
            wanted.resize(b.slot + 1);
        // A bookmark kept from an earlier generation of the same slot will not match the note now
        // in it.
        wanted[b.slot] = b.generation;
    };
    for (const Bookmark b : notes)
        take(b);
    take(focused);
    QItemSelection selection;
    QModelIndex focusedRow;
    // Runs of neighbouring rows make one range each: a refill after
    // select-all gives a few ranges, not one per note.
    auto selectRuns = [&](const QModelIndex &parent, int count, const auto &bookmarkAt) {
        int runStart = -1;
        // The extra pass at r == count reads a null bookmark, which closes a run that reaches the
        // last row. Wanted rows 1, 2 and 4 of five give the ranges 1 to 2 and 4 to 4.
        for (int r = 0; r <= count; ++r) {
            const Bookmark b = r < count ? bookmarkAt(r) : Bookmark();
            const bool selected = !b.isNull() && b.slot < wanted.size() && wanted[b.slot] == b.generation;
            // The focused row is found only if its bookmark still matches a row, since
            // take(focused) put it among the wanted.
            if (selected && b == focused)
                focusedRow = index(r, 0, parent);
            if (selected && runStart < 0)
                runStart = r;
            if (!selected && runStart >= 0) {
                selection.select(index(runStart, 0, parent), index(r - 1, ColumnCount - 1, parent));
                runStart = -1;
            }
        }
    };
    if (m_flat) {
        selectRuns(QModelIndex(), int(m_top.size()), [this](int r) { return m_top[size_t(r)].row.Bookmark; });
    } else {
        for (size_t g = 0; g < m_top.size(); ++g) {
            const std::vector<NoteRow> &children = m_top[g].children;
            selectRuns(index(int(g), 0), int(children.size()),
                       [&children](int r) { return children[size_t(r)].Bookmark; });
        }
    }
    if (focusedRow.isValid()) {
        if (focusedRow.parent().isValid())
            setExpanded(focusedRow.parent(), true);
        // NoUpdate moves the current row without touching the selection, which the next line
        // replaces.
        m_selection->setCurrentIndex(focusedRow, QItemSelectionModel::NoUpdate);
    }
    m_selection->select(selection, QItemSelectionModel::ClearAndSelect);
    // Invalid when no focused note was given or it is not in the list.
    return focusedRow;
}

// The next row in tree order, as if every group were open; it is invalid past the last row,
// because index refuses rows beyond rowCount.
QModelIndex TNotesList::rowAfter(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.internalId() == 0) {
        if (rowCount(first) > 0)
            return this->index(0, 0, first);
        return this->index(first.row() + 1, 0);
    }
    const QModelIndex parent = first.parent();
    if (first.row() + 1 < rowCount(parent))
        return this->index(first.row() + 1, 0, parent);
    return this->index(parent.row() + 1, 0);
}

// The previous row in tree order, as if every group were open: a first child steps back to its
// group, and a top row steps back to the previous group's last note.
QModelIndex TNotesList::rowBefore(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    const QModelIndex first = index.siblingAtColumn(0);
    if (first.internalId() != 0) {
        if (first.row() > 0)
            return this->index(first.row() - 1, 0, first.parent());
        return first.parent();
    }
    if (first.row() == 0)
        return {};
    const QModelIndex previous = this->index(first.row() - 1, 0);
    const int children = rowCount(previous);
    // The previous top row's last child, or the row itself when it has none.
    return children > 0 ? this->index(children - 1, 0, previous) : previous;
}

void FillNotesList(TNotesList &list, const QString &categoryId)
{
    list.fill(categoryId);
}

QString SelectedNoteId(const TNotesList &list)
{
    const QModelIndex focused = list.selectionModel()->currentIndex();
    // Empty when the current row is a group, is absent, or holds a note no longer in the table.
    if (!list.isNoteRow(focused) || !Items().Table().isValid(list.bookmark(focused)))
        return QString();
    return Items().GetUniqueId(list.bookmark(focused));
}

QModelIndex SelectNoteById(TNotesList &list, const QString &id)
{
    // An empty id matches nothing.
    if (id.isEmpty())
        return {};
    const NotesTable &table = Items().Table();
    auto matches = [&](const QModelIndex &i) {
        const Bookmark b = list.bookmark(i);
        return table.isValid(b) && table.record(b).uniqueId == id;
    };
    // The first match in view order wins, and focusRow opens its group.
    for (int r = 0; r < list.rowCount(); ++r) {
        const QModelIndex top = list.index(r, 0);
        if (list.isNoteRow(top)) {
            if (matches(top)) {
                list.focusRow(top);
                return top;
            }
            continue;
        }
        for (int c = 0; c < list.rowCount(top); ++c) {
            const QModelIndex child = list.index(c, 0, top);
            if (matches(child)) {
                list.focusRow(child);
                return child;
            }
        }
    }
    return {};
}

QModelIndex NoteBelowAcrossGroup(const TNotesList &list, const QModelIndex &focused)
{
    // Gives the next group's first note only when the row after focused is a group with notes, as
    // it is after the last note of a group; otherwise it is invalid.
    const QModelIndex next = list.rowAfter(focused);
    if (!list.isGroupRow(next) || list.rowCount(next) == 0)
        return {};
    return list.index(0, 0, next);
}

QModelIndex NoteAboveAcrossGroup(const TNotesList &list, const QModelIndex &focused)
{
    const QModelIndex first = focused.siblingAtColumn(0);
    // Only the first note of a group qualifies.
    if (!first.parent().isValid() || first.row() != 0)
        return {};
    // Two steps back skip the group caption and land on the previous group's last note; an empty
    // previous group or the first group gives no note.
    const QModelIndex twoBefore = list.rowBefore(list.rowBefore(first));
    return list.isNoteRow(twoBefore) ? twoBefore : QModelIndex();
}
