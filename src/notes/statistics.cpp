#include "statistics.h"

#include "clock.h"
#include "items.h"
#include "notes_table.h"
#include "translate.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

enum AgeClass { AgeNew, AgeYoung, AgeMature, AgeCompleted, AgeClassCount };

AgeClass ageClassOf(const NoteRecord &r)
{
    if (r.status == StatusCompleted)
        return AgeCompleted;
    if (r.iterations <= 2)
        return AgeNew;
    if (r.iterations <= 4)
        return AgeYoung;
    return AgeMature;
}

// In the order of AgeClass, which is the order the pie is drawn in.
std::array<StatsSlice, AgeClassCount> ageSlices()
{
    return {{
        {Tr("New notes"), 0, QColor(0x30, 0x7B, 0x19)},
        {Tr("Young notes"), 0, QColor(0x4A, 0xB5, 0x39)},
        {Tr("Mature notes"), 0, QColor(0x9C, 0xD3, 0xA3)},
        {Tr("Completed notes"), 0, QColor(0xEB, 0xEB, 0xEB)},
    }};
}

bool isSelected(const NoteRecord &r, const QString &categoryId)
{
    return categoryId.isEmpty() || r.categoryId == categoryId;
}

template <class Visit>
void forSelected(const NotesTable &table, const QString &categoryId, Visit visit)
{
    for (const Bookmark b : table) {
        const NoteRecord &r = table.record(b);
        if (isSelected(r, categoryId))
            visit(r);
    }
}

struct DayBounds
{
    TDateTime start;
    TDateTime end;
};

// Both bounds belong to the day. The end is the last whole millisecond, so a
// value in the last half millisecond belongs to no day at all.
DayBounds dayBounds(QDate day)
{
    return {EncodeDateTime(day, QTime(0, 0)), EncodeDateTime(day, QTime(23, 59, 59, 999))};
}

QDate today()
{
    return DecodeDateTime(Today()).date;
}

// A run of consecutive days counted from today, and which of them a value falls on.
class DayRun
{
public:
    DayRun(int first, int count)
    {
        const QDate base = today();
        m_bounds.reserve(size_t(std::max(count, 0)));
        for (int i = 0; i < count; ++i)
            m_bounds.push_back(dayBounds(base.addDays(qint64(first) + i)));
    }

    const DayBounds &operator[](size_t i) const { return m_bounds[i]; }

    // The position of the day holding the value, or -1. Midnights are whole
    // numbers one apart, so the value's whole part names the only candidate.
    qsizetype indexOf(TDateTime value) const
    {
        if (m_bounds.empty())
            return -1;
        const double k = std::floor(value) - m_bounds.front().start;
        if (!(k >= 0 && k < double(m_bounds.size())))
            return -1;
        const DayBounds &b = m_bounds[size_t(k)];
        return b.start <= value && value <= b.end ? qsizetype(k) : -1;
    }

private:
    std::vector<DayBounds> m_bounds;
};

StatsSeries *clearSeries(StatsChart &chart, int kind)
{
    for (StatsSeries &s : chart.series) {
        s.points.clear();
        s.slices.clear();
    }
    if (kind < StatsDueNotes || kind > StatsNotesByAge)
        return nullptr;
    if (chart.series.empty())
        chart.series.emplace_back();
    return &chart.series.front();
}

void addPoints(StatsSeries &series, const std::vector<qsizetype> &counts, int firstX)
{
    series.points.reserve(counts.size());
    for (size_t i = 0; i < counts.size(); ++i)
        series.points.push_back({double(firstX) + double(i), double(counts[i]), QString(), QColor()});
}

void addSlices(StatsSeries &series, const std::array<qsizetype, AgeClassCount> &counts)
{
    std::array<StatsSlice, AgeClassCount> slices = ageSlices();
    for (int c = 0; c < AgeClassCount; ++c) {
        slices[size_t(c)].count = counts[size_t(c)];
        series.slices.push_back(slices[size_t(c)]);
    }
}

// As the user's locale writes a moment; midnight stands for the day alone.
QString dateTimeText(TDateTime value)
{
    const QLocale locale = QLocale::system();
    const DecodedDateTime d = DecodeDateTime(value);
    QString text = locale.toString(d.date, QLocale::ShortFormat);
    if (d.msecsOfDay != 0)
        text += QLatin1Char(' ') + locale.toString(QTime::fromMSecsSinceStartOfDay(d.msecsOfDay), QLocale::ShortFormat);
    return text;
}

} // namespace

QString TItems::GetStatsText(int kind, const QString &categoryId) const
{
    switch (kind) {
    case StatsTotalItems: {
        qsizetype count = 0;
        forSelected(cdsItems, categoryId, [&](const NoteRecord &) { ++count; });
        return QString::number(count);
    }
    case StatsCategoryAge: {
        bool any = false;
        TDateTime first = 0;
        forSelected(cdsItems, categoryId, [&](const NoteRecord &r) {
            if (!any || r.createdDate < first)
                first = r.createdDate;
            any = true;
        });
        return any ? dateTimeText(first) : Tr("-");
    }
    default:
        return QString();
    }
}

void TItems::FillStatsChart(int kind, const QString &categoryId, StatsChart &chart, int days) const
{
    StatsSeries *series = clearSeries(chart, kind);
    if (!series)
        return;
    const int n = std::max(days, 0);

    switch (kind) {
    case StatsDueNotes:
    case StatsDueNotesTotal: {
        const DayRun run(0, n);
        std::vector<qsizetype> counts(size_t(n), 0);
        if (n > 0) {
            const TDateTime endOfToday = run[0].end;
            forSelected(cdsItems, categoryId, [&](const NoteRecord &r) {
                // Today's point takes in everything overdue as well.
                const qsizetype k = r.dueDate <= endOfToday ? 0 : run.indexOf(r.dueDate);
                if (k >= 0)
                    ++counts[size_t(k)];
            });
        }
        if (kind == StatsDueNotesTotal) {
            for (size_t i = 1; i < counts.size(); ++i)
                counts[i] += counts[i - 1];
        }
        addPoints(*series, counts, 0);
        break;
    }
    case StatsAddedNotes: {
        const DayRun run(1 - n, n);
        std::vector<qsizetype> counts(size_t(n), 0);
        forSelected(cdsItems, categoryId, [&](const NoteRecord &r) {
            const qsizetype k = run.indexOf(r.createdDate);
            if (k >= 0)
                ++counts[size_t(k)];
        });
        addPoints(*series, counts, 1 - n);
        break;
    }
    case StatsNotesByAge: {
        std::array<qsizetype, AgeClassCount> counts {};
        forSelected(cdsItems, categoryId, [&](const NoteRecord &r) { ++counts[size_t(ageClassOf(r))]; });
        addSlices(*series, counts);
        break;
    }
    }
}

void FillStatsChartPointByPoint(const NotesTable &table, int kind, const QString &categoryId, StatsChart &chart,
                                int days)
{
    StatsSeries *series = clearSeries(chart, kind);
    if (!series)
        return;
    const QDate base = today();

    auto countWhere = [&](auto condition) {
        qsizetype count = 0;
        for (const Bookmark b : table) {
            const NoteRecord &r = table.record(b);
            if (isSelected(r, categoryId) && condition(r))
                ++count;
        }
        return count;
    };

    switch (kind) {
    case StatsDueNotes:
    case StatsDueNotesTotal: {
        qsizetype total = 0;
        for (int d = 0; d < days; ++d) {
            const DayBounds day = dayBounds(base.addDays(d));
            const qsizetype count = countWhere(
                [&](const NoteRecord &r) { return r.dueDate <= day.end && (d == 0 || r.dueDate >= day.start); });
            total += count;
            series->points.push_back({double(d), double(kind == StatsDueNotes ? count : total), QString(), QColor()});
        }
        break;
    }
    case StatsAddedNotes:
        for (int x = 1 - days; x <= 0; ++x) {
            const DayBounds day = dayBounds(base.addDays(x));
            const qsizetype count =
                countWhere([&](const NoteRecord &r) { return r.createdDate >= day.start && r.createdDate <= day.end; });
            series->points.push_back({double(x), double(count), QString(), QColor()});
        }
        break;
    case StatsNotesByAge: {
        const std::array<qsizetype, AgeClassCount> counts = {
            countWhere([](const NoteRecord &r) { return r.status != StatusCompleted && r.iterations <= 2; }),
            countWhere([](const NoteRecord &r) {
                return r.status != StatusCompleted && r.iterations > 2 && r.iterations <= 4;
            }),
            countWhere([](const NoteRecord &r) { return r.status != StatusCompleted && r.iterations > 4; }),
            countWhere([](const NoteRecord &r) { return r.status == StatusCompleted; }),
        };
        addSlices(*series, counts);
        break;
    }
    }
}
