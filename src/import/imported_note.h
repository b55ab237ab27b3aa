#pragma once

#include "date_time.h"

#include <QString>

#include <optional>

// A schedule brought along with an imported note: the learning data another
// program kept for it, or what our own export wrote.
struct ImportedSchedule
{
    TDateTime dueDate = 0;
    // Always the value of a 32-bit float.
    double easiness = 2.5;
    int iterations = 1;
    int lastGrade = 4;
    int status = 1;
    int lastInterval = 0;

    bool operator==(const ImportedSchedule &) const = default;
};

// One note as a file gives it, before it is made rich text.
struct ImportedNote
{
    QString question;
    QString note;
    // Each text is either plain or HTML.
    bool questionHtml = false;
    bool noteHtml = false;
    // Without it the note gets a new note's schedule.
    std::optional<ImportedSchedule> schedule;
};
