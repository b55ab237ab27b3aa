#pragma once

#include <QIcon>
#include <QList>

// The program's pictures: the desktop's icon theme where it has a fitting
// freedesktop icon, our own drawing otherwise, so no button is ever blank.
// Our drawings are painted when shown, at the size and pixel density asked
// for, in the colours of the application's palette at that moment: lines and
// letters in its text colour, coloured parts made to stand out from its base.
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
    // The note editor's toolbar.
    Bold,
    Italic,
    Underline,
    Superscript,
    Subscript,
    InsertPicture,
    Cut,
    Copy,
    Paste,
    StrikeOut,
    TextColour,
    Highlight,
    BulletList,
    NumberedList,
    Outdent,
    Indent,
    AlignLeft,
    AlignCentre,
    AlignRight,
    AlignJustify,
    InsertLink,
    InsertTable,
    ClearFormatting,
};
inline constexpr int PictureCount = int(Picture::ClearFormatting) + 1;

QIcon PictureIcon(Picture picture);
// Our own drawing of a picture, whatever the theme offers.
QIcon DrawnPicture(Picture picture);

// A colour to choose, as a square of it; no colour ("Automatic") draws the
// square in the text colour of the palette.
QIcon ColourSwatch(const QColor &colour);

// The notes list's progress pictures: a ring of nine dots of which picture k
// shows the first k + 1 reached, clockwise from the top.
QIcon ProgressPicture(int index);
QList<QIcon> ProgressPictures();
// The centre of dot i of a progress picture drawn at 16 × 16.
QPointF ProgressDotCentre(int i);
