#pragma once

#include <QIcon>
#include <QList>

// The program's pictures: the desktop's icon theme where it has a fitting
// freedesktop icon, our own drawing otherwise, so no button is ever blank.
enum class Picture {
    CategoriesTree,
    AddCategory,
    DeleteCategory,
    AddNote,
    Learn,
    Restart,
    Postpone,
    Statistics,
    Trash,
    FolderClosed,
    FolderOpen,
};

QIcon PictureIcon(Picture picture);
// Our own drawing of a picture, whatever the theme offers.
QIcon DrawnPicture(Picture picture);

// The notes list's progress pictures: a ring of nine dots of which picture k
// shows the first k + 1 reached, clockwise from the top.
QIcon ProgressPicture(int index);
QList<QIcon> ProgressPictures();
// The centre of dot i of a progress picture drawn at 16 × 16.
QPointF ProgressDotCentre(int i);
