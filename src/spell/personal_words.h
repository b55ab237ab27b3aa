#pragma once

#include <QString>
#include <QStringList>

// The user's own words, which every dictionary takes as correct: a UTF-8
// text file of one word a line, PersonalWords.txt in the program's folder.
QString PersonalWordsFileName();

// The words of the list. A missing or unreadable file has none; lines that
// are not text, or too long to be a word, are left out, and only the start
// of a file too large to be a word list is read.
QStringList ReadPersonalWords(const QString &fileName);

// Puts the word at the end of the list, the file replaced whole as
// ReplaceFile does; the other lines stay as they are. Throws AppError.
void AddPersonalWord(const QString &fileName, const QString &word);
