#include "clock.h"

namespace {
std::optional<TDateTime> fixedNow;
}

TDateTime Now()
{
    if (fixedNow)
        return *fixedNow;
    return ToDateTime(QDateTime::currentDateTime());
}

TDateTime Today()
{
    return DateOf(Now());
}

void SetNowForTesting(std::optional<TDateTime> now)
{
    fixedNow = now;
}
