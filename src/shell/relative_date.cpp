#include "relative_date.h"

#include "clock.h"
#include "translate.h"

#include <QLocale>

QString FormatRelativeDate(TDateTime value)
{
    const QLocale locale = QLocale::system();
    const DecodedDateTime decoded = DecodeDateTime(value);
    const double day = DateOf(value);
    const double today = Today();
    QString first;
    if (day == today - 1)
        first = Tr("Yesterday, ");
    else if (day == today)
        first = Tr("Today, ");
    else if (day == today + 1)
        first = Tr("Tomorrow, ");
    else
        first = locale.toString(decoded.date, QLocale::ShortFormat) + QLatin1Char(' ');
    return first + locale.toString(QTime::fromMSecsSinceStartOfDay(decoded.msecsOfDay), QLocale::ShortFormat);
}
