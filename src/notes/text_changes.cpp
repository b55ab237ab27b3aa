#include "text_changes.h"

#include <utility>

void TextChanges::changed(const QString &id, Bookmark b)
{
    m_notes.insert(id, b);
}

void TextChanges::removed(const QString &id)
{
    m_notes.insert(id, Bookmark());
}

void TextChanges::replaced()
{
    // Whoever looks next reads everything anew; single changes add nothing to that.
    m_notes.clear();
    m_replaced = true;
}

TextChanges::Taken TextChanges::take()
{
    Taken taken {std::exchange(m_notes, {}), m_replaced};
    m_replaced = false;
    return taken;
}
