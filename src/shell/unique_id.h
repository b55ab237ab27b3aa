#pragma once

#include <QString>

#include <string_view>

// Ten characters, each a lower-case letter or a digit with equal chance of
// either kind; names notes, their content files and categories.
QString GenerateUniqueId();

// True when an id read from a file may become part of a file name:
// 1 to 10 lower-case letters and digits, nothing else.
bool IsSafeUniqueId(QStringView id);

// A safe id (IsSafeUniqueId) as one number, different for every safe id;
// 0 for any other text. Lists of many ids are kept and compared this way.
quint64 PackedUniqueId(QStringView id);
quint64 PackedUniqueId(std::string_view utf8);
