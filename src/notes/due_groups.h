#pragma once

#include "bookmark.h"
#include "date_time.h"

#include <QString>

#include <functional>

// The due group of many notes at one moment, without working out today and
// the week's end again for each note; TItems::GetDueGroup asks it too.
class DueGroupClock
{
public:
    DueGroupClock(); // now
    int group(TDateTime due, int status) const;

private:
    double m_today = 0;
    TDateTime m_weekEnd = 0;
};

// Columns of the notes list, told apart by their tag.
inline constexpr int ColumnTagNote = 1;
inline constexpr int ColumnTagDueDate = 2;
inline constexpr int ColumnTagCategory = 3;

// The text of a group row: its caption, followed by " (count)" for Due
// always and for the other groups while expanded.
QString GroupRowText(int group, int childCount, bool expanded, int columnTag = ColumnTagNote);

// The text of a note row's cell, read from the notes table now; the category
// column names the category through the given look-up.
QString NoteRowText(Bookmark b, int columnTag, const std::function<QString(const QString &id)> &categoryName);
