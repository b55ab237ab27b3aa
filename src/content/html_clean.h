#pragma once

#include <QString>
#include <QStringView>

#include <vector>

// HTML from the clipboard or a dropped file, written anew before Qt's HTML
// reader sees it. That reader would fetch what the HTML points to, and its
// time grows with the square of the nesting and with every cell of its
// tables' grids, so the HTML it gets holds only what a note shows, nested
// at most so deep, in tables of bounded size; everything else is left out.
struct CleanHtml
{
    // A picture to read: a data: address or the path of a local file, and
    // the size the HTML gives it in pixels (0 where it gives none).
    struct Picture
    {
        QString source;
        int width = 0;
        int height = 0;
    };

    QString html;
    // Each picture stands in the HTML's text as an object replacement
    // character (U+FFFC), in this order; the text has no other.
    std::vector<Picture> pictures;
    int remotePictures = 0; // pictures on the web, left out
    int lostPictures = 0; // pictures at addresses nothing here can read (cid:, relative), left out
};

// Relative picture addresses point into baseFolder, the folder of a dropped
// file; without one they point nowhere.
CleanHtml CleanPastedHtml(QStringView html, const QString &baseFolder = {});
