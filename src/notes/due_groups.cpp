// Which group of the notes list a note falls in, and the list's cell texts.
#include "due_groups.h"

#include "clock.h"
#include "items.h"
#include "relative_date.h"
#include "translate.h"

// Qt numbers Monday 1 to Sunday 7, so adding 7 minus that reaches this week's Sunday. On a
// Wednesday it adds 4 days; on a Sunday it adds 0. m_weekEnd is that Sunday's last millisecond.
DueGroupClock::DueGroupClock()
{
    m_today = Today();
    const QDate todayDate = FromDateTime(m_today).date();
    const QDate sunday = todayDate.addDays(7 - todayDate.dayOfWeek());
    m_weekEnd = EncodeDateTime(sunday, QTime(23, 59, 59, 999));
}

// Any status other than active is Completed, whatever the due date. Overdue days fall in Due too.
// Say today is a Wednesday, day D. Then D+1 is Tomorrow, and D+2 to D+4 are This Week, because
// Sunday's date D+4 is below m_weekEnd. D+5 to D+11 are Next Week, and from D+12 on is Later. On a
// Sunday, This Week is empty.
int DueGroupClock::group(TDateTime due, int status) const
{
    if (status != StatusActive)
        return GroupCompleted;
    const double day = DateOf(due);
    if (day <= m_today)
        return GroupDue;
    if (day == m_today + 1)
        return GroupTomorrow;
    if (day > m_today + 1 && day < m_weekEnd)
        return GroupThisWeek;
    if (day > m_weekEnd && day < m_weekEnd + 7)
        return GroupNextWeek;
    return GroupLater;
}

int TItems::GetDueGroup(TDateTime due, int status)
{
    // A new clock reads the date again on each call.
    return DueGroupClock().group(due, status);
}

QString TItems::DueGroupCaption(int group)
{
    switch (group) {
    case GroupDue:
        return Tr("Due");
    case GroupTomorrow:
        return Tr("Tomorrow");
    case GroupThisWeek:
        return Tr("This Week");
    case GroupNextWeek:
        return Tr("Next Week");
    case GroupLater:
        return Tr("Later");
    case GroupCompleted:
        return Tr("Completed");
    default:
        return QString();
    }
}

QString GroupRowText(int group, int childCount, bool expanded, int columnTag)
{
    // Only the note column carries a group row's text; the other cells stay empty.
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
        // A completed note shows no due date. An empty look-up function leaves the category cell
        // empty.
        return r.status == StatusActive ? FormatRelativeDate(r.dueDate) : QString();
    case ColumnTagCategory:
        return categoryName ? categoryName(r.categoryId) : QString();
    default:
        return QString();
    }
}
