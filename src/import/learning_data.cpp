/*
 * Reads and writes the space-separated KEY=value learning data of a Q:/A: file. ReadLearningData
 * checks each known key against its range, remembers whether any was malformed, and only then
 * decides between a new note, a schedule, or no answer; the due date comes from DUE when present,
 * else from LAST plus INT. WriteLearningData writes the same keys, clamped to the ranges the
 * reader accepts, so its text reads back to the same schedule.
 */
#include "learning_data.h"

#include "items.h"
#include "options.h"

#include <QDate>

#include <array>
#include <charconv>
#include <cmath>

namespace {

// A due date later than this is no date a table file can hold.
constexpr double LatestDay = 2958465; // 9999-12-31
constexpr int LongestInterval = 36500;
// Applied after the value becomes a float: EF=1.1 reads as 1.3.
constexpr float EasinessFloor = 1.3f;
constexpr double HighestEasiness = 10;

std::optional<qint64> wholeNumber(QStringView value, qint64 low, qint64 high)
{
    bool ok = false;
    const qint64 n = value.toLongLong(&ok);
    // toLongLong fails on empty, non-numeric or overflowing text; the bounds are inclusive, so "6"
    // for 0 to 5 gives nullopt.
    if (!ok || n < low || n > high)
        return std::nullopt;
    return n;
}

std::optional<double> number(QStringView value)
{
    // The decimal point, whatever the locale; some files write a comma.
    bool ok = false;
    // "3,200" becomes "3.200", 3.2; infinity and NaN are rejected.
    const double n = value.toString().replace(u',', u'.').toDouble(&ok);
    if (!ok || !std::isfinite(n))
        return std::nullopt;
    return n;
}

// DD.MM.YY, as SuperMemo writes it (00 to 69 are this century), or DD.MM.YYYY.
std::optional<QDate> day(QStringView value)
{
    const QList<QStringView> parts = value.split(u'.');
    if (parts.size() != 3 || parts[0].size() > 2 || parts[1].size() > 2
        || (parts[2].size() != 2 && parts[2].size() != 4))
        return std::nullopt;
    const auto d = wholeNumber(parts[0], 1, 31);
    const auto m = wholeNumber(parts[1], 1, 12);
    auto y = wholeNumber(parts[2], 0, 9999);
    // A four-digit year before 1900 is refused; two digits map by century: "27.01.06" gives 2006,
    // "15.03.85" 1985.
    if (y && parts[2].size() == 4 && *y < 1900)
        return std::nullopt;
    if (!d || !m || !y)
        return std::nullopt;
    if (parts[2].size() == 2)
        *y += *y < 70 ? 2000 : 1900;
    const QDate date {int(*y), int(*m), int(*d)};
    // The ranges alone allow 31.02; QDate rejects such a day.
    if (!date.isValid())
        return std::nullopt;
    return date;
}

template <class T>
QString shortest(T value)
{
    std::array<char, 40> buffer {};
    // Without a precision, to_chars writes the shortest text that reads back to the same value, so
    // 2.5f gives "2.5".
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
}

} // namespace

std::optional<ImportedSchedule> ReadLearningData(QStringView text, bool &ok)
{
    ok = false;
    std::optional<qint64> rep, interval, grade;
    std::optional<double> easiness, due;
    std::optional<QDate> last;
    bool malformed = false;
    for (const QStringView token : text.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = token.indexOf(u'=');
        // Tokens without '=' or starting with it are skipped, as are unknown keys such as LAP and
        // UF; a repeated key keeps its last value, but a malformed earlier one still marks the
        // whole line malformed.
        if (equals <= 0)
            continue;
        const QStringView key = token.first(equals).trimmed();
        const QStringView value = token.sliced(equals + 1).trimmed();
        auto is = [&](const char *name) { return key.compare(QLatin1String(name), Qt::CaseInsensitive) == 0; };
        if (is("REP")) {
            rep = wholeNumber(value, 0, 100000);
            malformed |= !rep;
        } else if (is("EF")) {
            easiness = number(value);
            malformed |= !easiness || *easiness <= 0 || *easiness > HighestEasiness;
        } else if (is("INT")) {
            interval = wholeNumber(value, 0, LongestInterval);
            malformed |= !interval;
        } else if (is("LAST")) {
            last = day(value);
            malformed |= !last;
        } else if (is("DUE")) {
            due = number(value);
            malformed |= !due || *due < 1 || *due > LatestDay;
        } else if (is("GRADE")) {
            grade = wholeNumber(value, 0, 5);
            malformed |= !grade;
        }
    }
    if (malformed || !rep)
        return std::nullopt;
    // A new note needs no other values, so nothing further is checked.
    if (*rep == 0) {
        ok = true;
        return std::nullopt;
    }
    // Either LAST or DUE suffices for the due date; both missing gives nullopt with ok still
    // false.
    if (!easiness || !interval || (!last && !due))
        return std::nullopt;
    ImportedSchedule s;
    s.easiness = std::max(float(*easiness), EasinessFloor);
    s.lastInterval = int(*interval);
    s.lastGrade = grade ? int(*grade) : 4;
    const int most = Options().MaxIterations;
    // With a MaxIterations of 20, REP=25 gives 20 iterations and a completed note.
    s.iterations = int(std::min<qint64>(*rep, most));
    s.status = *rep >= most ? StatusCompleted : StatusActive;
    // DUE wins when both DUE and LAST are present.
    if (due) {
        s.dueDate = *due;
    } else {
        s.dueDate = EncodeDateTime(last->addDays(*interval), QTime(0, 0));
        // Adding up to LongestInterval days can pass the last day a table file holds, so the
        // result is checked again.
        if (s.dueDate < 1 || s.dueDate > LatestDay)
            return std::nullopt;
    }
    ok = true;
    return s;
}

QString WriteLearningData(const ImportedSchedule &schedule)
{
    const int most = Options().MaxIterations;
    // REP=0 would read back as a new note, a grade past 5 as damaged data.
    const int rep =
        schedule.status == StatusCompleted ? std::max(schedule.iterations, most) : std::max(schedule.iterations, 1);
    const int interval = std::clamp(schedule.lastInterval, 0, LongestInterval);
    // LAST is the due day less the interval, so LAST plus INT gives back the due day; DUE keeps
    // the exact value.
    const QDate last = FromDateTime(schedule.dueDate).date().addDays(-interval);
    return QStringLiteral("REP=%1 LAP=0 EF=%2 INT=%3 LAST=%4 DUE=%5 GRADE=%6")
        .arg(rep)
        .arg(shortest(float(schedule.easiness)))
        .arg(interval)
        .arg(last.toString(QStringLiteral("dd.MM.yy")))
        .arg(shortest(schedule.dueDate))
        .arg(std::clamp(schedule.lastGrade, 0, 5));
}
