#pragma once

#include "date_time.h"

#include <QString>

// "Today, 14:35", "Tomorrow, …", "Yesterday, …", otherwise the user's short
// date, a space and the short time.
QString FormatRelativeDate(TDateTime value);
