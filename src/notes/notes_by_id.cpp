/*
 * Maps note ids, held as UTF-8, to bookmarks behind a 65,536-bit filter. want inserts an id and
 * sets its bit. find tests the bit before it hashes into the map. forget resets every bookmark but
 * keeps the ids and their bits.
 */
#include "notes_by_id.h"

#include <QString>

#include <cstring>

namespace {

// An id's UTF-8 bytes; ids are short and plain, and need no allocation.
class Utf8Id
{
public:
    explicit Utf8Id(QStringView id)
    {
        // Only ASCII ids of up to 16 characters are copied into the inline buffer; any other id
        // falls back to an allocated UTF-8 string.
        if (id.size() <= qsizetype(sizeof m_short)) {
            qsizetype i = 0;
            for (; i < id.size() && id[i].unicode() < 0x80; ++i)
                m_short[i] = char(id[i].unicode());
            if (i == id.size()) {
                m_view = std::string_view(m_short, size_t(i));
                return;
            }
        }
        m_long = id.toString().toStdString();
        m_view = m_long;
    }
    std::string_view view() const { return m_view; }

private:
    char m_short[16];
    std::string m_long;
    std::string_view m_view;
};

} // namespace

size_t NotesById::bit(std::string_view utf8)
{
    // The first and last eight bytes, and the length: cheap, and enough to tell ids apart.
    quint64 head = 0;
    quint64 tail = 0;
    std::memcpy(&head, utf8.data(), std::min<size_t>(utf8.size(), 8));
    if (utf8.size() > 8)
        std::memcpy(&tail, utf8.data() + utf8.size() - std::min<size_t>(utf8.size() - 8, 8),
                    std::min<size_t>(utf8.size() - 8, 8));
    const quint64 mixed = (head ^ (tail * 0x9E3779B97F4A7C15ull) ^ utf8.size()) * 0xBF58476D1CE4E5B9ull;
    // The top 16 bits give 0 to 65,535, one value per bit of m_bits. Example: b = 130 is word 2,
    // bit 2.
    return size_t(mixed >> 48);
}

void NotesById::want(QStringView id)
{
    const Utf8Id utf8(id);
    m_notes.emplace(utf8.view(), Bookmark());
    const size_t b = bit(utf8.view());
    m_bits[b / 64] |= quint64(1) << (b % 64);
}

void NotesById::forget()
{
    for (auto &entry : m_notes)
        entry.second = Bookmark();
}

Bookmark *NotesById::find(std::string_view utf8)
{
    const size_t b = bit(utf8);
    // A clear bit proves the id was never wanted. A set bit may belong to another id, so the map
    // still decides.
    if (!(m_bits[b / 64] & (quint64(1) << (b % 64))))
        return nullptr;
    const auto it = m_notes.find(utf8);
    return it == m_notes.end() ? nullptr : &it->second;
}

Bookmark *NotesById::find(QStringView id)
{
    return find(Utf8Id(id).view());
}
