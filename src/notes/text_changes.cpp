#include "text_changes.h"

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
    Taken taken;
    taken.replaced = m_replaced;
    for (auto it = m_notes.cbegin(); it != m_notes.cend(); ++it) {
        if (it.value().isNull())
            taken.removed.append(it.key());
        else
            taken.changed.insert(it.key(), it.value());
    }
    m_notes.clear();
    m_replaced = false;
    return taken;
}
