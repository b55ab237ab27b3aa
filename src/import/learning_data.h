#pragma once

#include "imported_note.h"

#include <QString>
#include <QStringView>

#include <optional>

// The learning data of a Q:/A: file's "I:" line, such as
// "REP=8 LAP=0 EF=3.200 UF=2.370 INT=429 LAST=27.01.06" (the text after the tag).
// REP repetitions give Iterations (0 is a new note: nullopt with ok set;
// MaxIterations or more a completed note), EF the easiness (at least 1.3),
// INT the last interval, and LAST (DD.MM.YY) plus INT days the due date.
// Our own export adds DUE (the due date as a day number) and GRADE, which
// make the schedule exact. `ok` is false when a value is missing, malformed
// or out of range; the answer is then nullopt.
std::optional<ImportedSchedule> ReadLearningData(QStringView text, bool &ok);

// The text of an "I:" line (after "I: ") that ReadLearningData reads back to the same schedule.
QString WriteLearningData(const ImportedSchedule &schedule);
