#include "spell_highlighter.h"

#include "spell_checker.h"
#include "spell_words.h"
#include "spelling.h"

#include "link_scan.h"

#include <QGuiApplication>
#include <QPalette>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>

TSpellHighlighter::TSpellHighlighter(QTextDocument *document) : QSyntaxHighlighter(document)
{
    m_underline.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    m_underline.setUnderlineColor(Qt::red);
    connect(&Spelling(), &TSpelling::changed, this, &QSyntaxHighlighter::rehighlight);
    // Text already there is checked at once: Qt would wait for the next turn
    // of the event loop, and leave every change made until then unchecked.
    rehighlight();
}

bool TSpellHighlighter::IsMisspelled(QStringView word)
{
    TSpellChecker *checker = Spelling().checker();
    if (!checker || checker->isCorrect(word))
        return false;
    return m_ignored.isEmpty() || !m_ignored.contains(word.toString());
}

void TSpellHighlighter::highlightBlock(const QString &text)
{
    // Links of no colour of their own show in the theme's link colour, on
    // screen only: the note keeps no colour, so it follows any theme.
    const QTextBlock block = currentBlock();
    QTextCharFormat link;
    link.setForeground(QGuiApplication::palette().color(QPalette::Link));
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        if (fragment.isValid() && HasStandardLinkColour(fragment.charFormat()))
            setFormat(fragment.position() - block.position(), fragment.length(), link);
    }
    if (!Spelling().checker())
        return;
    for (const CheckedWord &word : WordsToCheck(text)) {
        if (!IsMisspelled(word.in(text)))
            continue;
        QTextCharFormat mark = format(int(word.start));
        mark.merge(m_underline);
        setFormat(int(word.start), int(word.length), mark);
    }
}

TSpellHighlighter::Misspelling TSpellHighlighter::MisspellingAt(int position)
{
    if (!document())
        return {};
    const QTextBlock block = document()->findBlock(position);
    if (!block.isValid())
        return {};
    const QString text = block.text();
    const qsizetype offset = position - block.position();
    for (const CheckedWord &word : WordsToCheck(text)) {
        if (word.start > offset)
            break;
        if (offset <= word.start + word.length && IsMisspelled(word.in(text)))
            return {block.position() + int(word.start), int(word.length), word.in(text).toString()};
    }
    return {};
}

void TSpellHighlighter::Ignore(const QString &word)
{
    m_ignored.insert(word);
    rehighlight();
}
