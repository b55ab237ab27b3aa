#pragma once

#include <QSet>
#include <QString>
#include <QSyntaxHighlighter>
#include <QTextCharFormat>

// Underlines the misspelled words of a document with a red wave as the
// spelling options check them. The marks belong to the paragraphs' layout,
// not to the text: no file and no clipboard ever sees them. Links of no
// colour of their own are shown in the theme's link colour the same way.
class TSpellHighlighter : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    explicit TSpellHighlighter(QTextDocument *document);

    // A misspelled word of the document: where it starts and how long it is.
    struct Misspelling
    {
        int position = 0;
        int length = 0;
        QString word; // empty when there is none
    };
    // The misspelled word under a position of the document, the position
    // just after its last letter included.
    Misspelling MisspellingAt(int position);

    // Takes the word as right in this document for as long as the highlighter lives.
    void Ignore(const QString &word);

protected:
    void highlightBlock(const QString &text) override;

private:
    bool IsMisspelled(QStringView word);

    QSet<QString> m_ignored;
    QTextCharFormat m_underline;
};
