#pragma once

#include "rtf_properties.h"

#include <QtGlobal>

#include <vector>

// Where the text and data of a group go.
enum class RtfDest : quint8 {
    Text, // the document's own text
    Skip, // read for its braces and \bin data only
    FontTable,
    ColorTable,
    Picture, // hex or \bin picture data
    FieldInstruction, // text dropped; pictures kept aside in case the result has none
    ShapeInstance, // a shape's properties: only its picture and text box count
    ShapeProperty,
    ShapeName,
    PictureOnly, // the value of a shape's picture property
    ListTable, // \listtable and \listoverridetable
    LevelText, // a list level's \leveltext
    NumberText, // the text before or after an old-style number (\pntxtb, \pntxta)
};

// What began in a group and ends with it, in the order they end.
enum RtfGroupEnd : quint8 {
    EndsPicture = 1 << 0, // \pict
    EndsListText = 1 << 1, // \listtext: the text that stands for a list number
    EndsListLevel = 1 << 2, // \listlevel
    EndsListOverride = 1 << 3, // \listoverride
    EndsNumberText = 1 << 4, // \pntxtb, \pntxta
    EndsNumbering = 1 << 5, // \pn
};

// One frame for each open group. A group begins with what its parent says;
// what it says itself ends with it.
struct RtfGroup
{
    RtfCharProps chr;
    RtfParagraphProps para;
    RtfDest dest = RtfDest::Text;
    bool ignorable = false; // after \*: an unknown destination is skipped
    quint8 ends = 0; // RtfGroupEnd flags
    int uc = 1; // bytes that stand in for a \u character
};

class RtfGroupStack
{
public:
    // Groups nested deeper than this are read for their braces only: real
    // documents stay far below it, and the stack stays small.
    static constexpr size_t MaxDepth = 512;

    RtfGroupStack() { m_groups.reserve(64); }

    bool empty() const { return m_groups.empty(); }
    bool full() const { return m_groups.size() >= MaxDepth; }
    size_t depth() const { return m_groups.size(); }
    RtfGroup &top() { return m_groups.back(); }
    const RtfGroup &top() const { return m_groups.back(); }
    // The group around the top one, or null at the outermost.
    RtfGroup *parent() { return m_groups.size() >= 2 ? &m_groups[m_groups.size() - 2] : nullptr; }

    void push()
    {
        if (m_groups.empty()) {
            m_groups.emplace_back();
            return;
        }
        RtfGroup copy = m_groups.back();
        copy.ignorable = false;
        copy.ends = 0;
        m_groups.push_back(copy);
    }
    void pop() { m_groups.pop_back(); }

private:
    std::vector<RtfGroup> m_groups;
};
