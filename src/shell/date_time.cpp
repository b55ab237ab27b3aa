#include "date_time.h"

#include <cmath>

namespace {
// Julian day of 1899-12-30; a constant, so values made during static
// initialisation elsewhere are right too.
constexpr qint64 EpochJulianDay = 2415019;
} // namespace

TDateTime EncodeDateTime(QDate date, QTime time)
{
    const double days = double(date.toJulianDay() - EpochJulianDay);
    const double fraction = (time.isValid() ? time.msecsSinceStartOfDay() : 0) / MSecsPerDay;
    return days < 0 ? days - fraction : days + fraction;
}

TDateTime ToDateTime(const QDateTime &dt)
{
    return EncodeDateTime(dt.date(), dt.time());
}

DecodedDateTime DecodeDateTime(TDateTime value)
{
    const bool negative = value < 0;
    const double magnitude = std::fabs(value);
    // Values far outside any calendar are clamped rather than overflowing.
    const double clamped = std::fmin(magnitude, 1.0e9);
    const qint64 total = std::llround(clamped * MSecsPerDay);
    const qint64 msPerDay = qint64(MSecsPerDay);
    const qint64 days = total / msPerDay;
    const int ms = int(total % msPerDay);
    return {QDate::fromJulianDay(EpochJulianDay + (negative ? -days : days)), ms};
}

QDateTime FromDateTime(TDateTime value)
{
    const DecodedDateTime d = DecodeDateTime(value);
    return QDateTime(d.date, QTime::fromMSecsSinceStartOfDay(d.msecsOfDay));
}

double DateOf(TDateTime value)
{
    return std::trunc(value);
}
