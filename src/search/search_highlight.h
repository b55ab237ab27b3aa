#pragma once

#include <QList>
#include <QString>

#include <utility>

// The words of a note's text that a search matched, to be marked on screen:
// start and length of each word whose start a word of the user's text
// matches, case and accents aside, in text order. A word of a quoted phrase
// counts alone. None when the user's text has nothing to search for.
QList<std::pair<qsizetype, qsizetype>> SearchMatchRanges(const QString &text, const QString &userText);
