#pragma once

#include <QString>

class TCategoryTree;

// True for a collection that holds nothing yet: no category besides All and
// Trash, and no note.
bool IsCollectionEmpty(const TCategoryTree &tree);

// At the first start: adds the category "Getting Started" under All to an
// empty collection, eight short notes that teach the program by being
// learned (a question to grade, a note to mark learned, formatting and a
// picture, a link, adding, importing and finding notes), in the user's
// language and due at once, so that Learn can start on them. It is an
// ordinary category, deleted like any other. Writes the categories and the
// notes table. Gives the category's id; a collection that holds anything is
// left alone, and the id is empty. Throws AppError when a file cannot be
// written, after taking the category and its notes out again.
QString AddGettingStarted(TCategoryTree &tree);
