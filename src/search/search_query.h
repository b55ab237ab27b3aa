#pragma once

#include <QString>
#include <QStringList>

// The words of a folded text as the index's tokenizer (unicode61) sees them:
// runs of letters, digits and private-use characters; anything else separates.
QStringList SearchWords(const QString &foldedText);

// The full-text MATCH expression for what the user typed. Every word must
// begin a word of the note; a "quoted phrase" must appear as it stands, its
// words whole and next to each other. Operators, brackets and a quote left
// open are plain text, so no input gives a syntax error. Empty when the text
// holds no letter or digit: there is nothing to search for.
QString SearchMatchExpression(const QString &userText);
