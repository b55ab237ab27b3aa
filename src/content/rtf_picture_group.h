#pragma once

#include "rtf_destinations.h"
#include "rtf_picture.h"

#include <QByteArray>

#include <string_view>

class RtfTokenizer;

// A \pict group as it is read: its format words and its data.
class RtfPictureGroup
{
public:
    bool active() const { return m_active; }
    // \pict in a group of this destination: false when its data is not
    // read, as in a picture inside another or in a destination never shown.
    bool start(RtfDest context);
    // A format word of the picture group (\pngblip, \picw, ...).
    void word(const RtfKeyword &k, bool hasParam, int param);
    // Hex data, from the text byte just read on.
    void hex(RtfTokenizer &tokenizer);
    void binary(std::string_view data) { m_source.data.append(data.data(), qsizetype(data.size())); }

    // Where the picture began, which decides where it goes.
    RtfDest context() const { return m_context; }
    // The picture read, its tag made of its format words; its data is empty
    // when none came.
    PictureSource finish();

private:
    bool m_active = false;
    RtfDest m_context = RtfDest::Text;
    PictureSource m_source;
    QByteArray m_kind;
    QByteArray m_wbm;
    int m_hexHigh = -1;
};

// The shapes open around what is read, innermost last. Of a shape only its
// picture and its text box are read.
class RtfShapes
{
public:
    // \shp, \shpinst, \sp, \sn, \sv, \shptxt, \shprslt in a group at this depth.
    void word(const RtfKeyword &k, RtfGroup &group, size_t depth);
    void nameByte(char b);
    // The innermost shape has a picture of its own.
    void setPicture();
    // A group may begin more than one shape: the innermost ends with each
    // group closed at its depth.
    bool endsAt(size_t depth) const { return !m_shapes.empty() && m_shapes.back().depth == depth; }
    void end() { m_shapes.pop_back(); }

private:
    struct Shape
    {
        size_t depth;
        bool picture = false;
    };
    std::vector<Shape> m_shapes;
    QByteArray m_name; // of the property being read
};
