#pragma once

#include "bookmark.h"

#include <QHash>
#include <QString>

// The notes whose searchable text, title or content, changed since whoever
// keeps an index of it last looked; deleted notes are named by id. A table
// read anew counts as a change to every note.
class TextChanges
{
public:
    struct Taken
    {
        // Changed or added notes by id, each with its bookmark; the null
        // bookmark for a deleted note.
        QHash<QString, Bookmark> notes;
        // The whole table was read or made anew: every note may have changed.
        bool replaced = false;
    };

    void changed(const QString &id, Bookmark b);
    void removed(const QString &id);
    void replaced();
    bool isEmpty() const { return !m_replaced && m_notes.isEmpty(); }
    // What changed, and nothing left to take.
    Taken take();

private:
    // The bookmark of a changed note; the null one for a deleted note.
    QHash<QString, Bookmark> m_notes;
    bool m_replaced = false;
};
