#pragma once

#include <QString>

// Ten characters, each a lower-case letter or a digit with equal chance of
// either kind; names notes, their content files and categories.
QString GenerateUniqueId();

// True when an id read from a file may become part of a file name:
// 1 to 10 lower-case letters and digits, nothing else.
bool IsSafeUniqueId(QStringView id);
