// Which group of the notes list a note falls in, and the list's cell texts.
#include "due_groups.h"

#include "clock.h"
#include "items.h"
#include "relative_date.h"
#include "translate.h"

int TItems::GetDueGroup(TDateTime due, int status)
{
    if (status != StatusActive)
        return GroupCompleted;
    const double day = DateOf(due);
    const double today = Today();
    // The week ends on Sunday at 23:59:59.999.
    const QDate todayDate = FromDateTime(today).date();
    const QDate sunday = todayDate.addDays(7 - todayDate.dayOfWeek());
    const TDateTime weekEnd = EncodeDateTime(sunday, QTime(23, 59, 59, 999));
    if (day <= today)
        return GroupDue;
    if (day == today + 1)
        return GroupTomorrow;
    if (day > today + 1 && day < weekEnd)
        return GroupThisWeek;
    if (day > weekEnd && day < weekEnd + 7)
        return GroupNextWeek;
    return GroupLater;
}

QString TItems::DueGroupCaption(int group)
{
    switch (group) {
    case GroupDue: return Tr("Due");
    case GroupTomorrow: return Tr("Tomorrow");
    case GroupThisWeek: return Tr("This Week");
    case GroupNextWeek: return Tr("Next Week");
    case GroupLater: return Tr("Later");
    case GroupCompleted: return Tr("Completed");
    default: return QString();
    }
}

QString GroupRowText(int group, int childCount, bool expanded, int columnTag)
{
    if (columnTag != ColumnTagNote)
        return QString();
    QString text = TItems::DueGroupCaption(group);
    if (group == GroupDue || expanded)
        text += QStringLiteral(" (%1)").arg(childCount);
    return text;
}

QString NoteRowText(Bookmark b, int columnTag, const std::function<QString(const QString &)> &categoryName)
{
    const NoteRecord &r = Items().Table().record(b);
    switch (columnTag) {
    case ColumnTagNote:
        return r.title;
    case ColumnTagDueDate:
        return r.status == StatusActive ? FormatRelativeDate(r.dueDate) : QString();
    case ColumnTagCategory:
        return categoryName ? categoryName(r.categoryId) : QString();
    default:
        return QString();
    }
}
