#pragma once

#include <QDateTime>

// Dates travel as day counts since 1899-12-30 in local time, the fraction
// being the time of day. Before that day the integer part counts back and the
// fraction still adds time forward, as the table files expect.
using TDateTime = double;

inline constexpr double MSecsPerDay = 86400000.0;

TDateTime EncodeDateTime(QDate date, QTime time);
TDateTime ToDateTime(const QDateTime &dt);
QDateTime FromDateTime(TDateTime value);

// Splits a value into its calendar day and milliseconds since midnight,
// rounded to the millisecond as the file format stores it.
struct DecodedDateTime
{
    QDate date;
    int msecsOfDay = 0;
};
DecodedDateTime DecodeDateTime(TDateTime value);

// The day of a value, the time of day dropped.
double DateOf(TDateTime value);
