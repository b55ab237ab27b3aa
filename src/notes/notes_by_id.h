#pragma once

#include "bookmark.h"

#include <QStringView>

#include <array>
#include <string>
#include <string_view>
#include <unordered_map>

// A few notes looked for by id among many: the notes a journal names, found
// while the table loads, when each id's bytes are at hand anyway. Most ids
// asked for are not among them, and are told so by a small bitmap before any
// hashing of the map.
class NotesById
{
public:
    void reserve(size_t ids) { m_notes.reserve(ids); }
    // Looks for the note of this id, none found yet.
    void want(QStringView id);
    bool empty() const { return m_notes.empty(); }
    // Each id back to no note found.
    void forget();

    // The bookmark kept for the id, or nullptr when the id is not looked for.
    Bookmark *find(std::string_view utf8);
    Bookmark *find(QStringView id);

private:
    struct Hash
    {
        using is_transparent = void;
        size_t operator()(std::string_view id) const { return std::hash<std::string_view> {}(id); }
    };
    static size_t bit(std::string_view utf8);

    std::unordered_map<std::string, Bookmark, Hash, std::equal_to<>> m_notes;
    std::array<quint64, 1024> m_bits {}; // 65,536 bits
};
