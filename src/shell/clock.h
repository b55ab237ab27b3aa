#pragma once

#include "date_time.h"

#include <optional>

// The one source of "now" for the whole program; tests fix it.
TDateTime Now();
// Today at midnight.
TDateTime Today();

void SetNowForTesting(std::optional<TDateTime> now);
