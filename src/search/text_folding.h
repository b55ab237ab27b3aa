#pragma once

#include <QString>

// The form in which note texts are indexed and queries are matched: case
// folded, compatibility forms and accents taken apart and the accents
// dropped, and the letters no decomposition splits (ß, æ, œ, ø, ł, đ, þ, ı)
// written out, so that "strasse" finds "Straße" and "eleve" finds "Élève".
QString FoldForSearch(const QString &text);
