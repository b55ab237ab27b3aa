#pragma once

#include "rtf_destinations.h"

#include <QColor>
#include <QList>

// The colour table as it is read. An entry without colour words is the
// default colour: an invalid QColor.
class RtfColourTable
{
public:
    // \colortbl, \red, \green, \blue.
    void word(const RtfKeyword &k, int param, RtfGroup &group);
    // A byte of the colour table; true when it ended an entry.
    bool byte(unsigned char b, bool literal);

    // The colour of \cf or \cb; invalid when the table has none such.
    QColor at(int index) const { return index >= 0 && index < m_colours.size() ? m_colours[index] : QColor(); }

private:
    QList<QColor> m_colours;
    int m_rgb[3] = {0, 0, 0};
    bool m_set = false;
};
