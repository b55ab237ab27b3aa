#pragma once

#include <QString>
#include <QList>
#include <QStringList>

// The characters that make up words for the index's tokenizer (unicode61):
// letters, digits and private-use characters.
bool IsSearchWordCategory(QChar::Category category);

// The words of a folded text as the index's tokenizer (unicode61) sees them:
// runs of letters, digits and private-use characters; anything else separates.
QStringList SearchWords(const QString &foldedText);

// The full-text MATCH expression for what the user typed. Every word must
// begin a word of the note; a "quoted phrase" must appear as it stands, its
// words whole and next to each other. Operators, brackets and a quote left
// open are plain text, so no input gives a syntax error. Empty when the text
// holds no letter or digit: there is nothing to search for.
QString SearchMatchExpression(const QString &userText);

// The quoted phrases of two words or more in what the user typed, each as
// its folded words: the index finds notes with their words, and the texts
// found are then checked for the words next to each other.
QList<QStringList> SearchPhrases(const QString &userText);
// Whether the phrase's words stand next to each other, in order, among the words.
bool ContainsPhrase(const QStringList &words, const QStringList &phrase);
