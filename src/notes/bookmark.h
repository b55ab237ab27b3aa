#pragma once

#include <QtGlobal>

// A reference to one record of the notes table, valid while that record
// exists and untouched by other records being added or deleted. The empty
// bookmark refers to nothing (group rows of the notes list hold one).
struct Bookmark
{
    quint32 slot = 0; // position in the table's store, plus one
    quint32 generation = 0;

    bool isNull() const { return slot == 0; }
    explicit operator bool() const { return slot != 0; }
    friend bool operator==(const Bookmark &, const Bookmark &) = default;
};
