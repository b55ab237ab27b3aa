#pragma once

#include <QString>

// True when others than the owner may read or enter the folder.
bool IsOpenToOthers(const QString &folder);

// Makes the folder and everything in it its owner's alone: folders 0700,
// regular files 0600 (the owner's execute bit dropped too). Links are not
// followed, and what belongs to another user is left as it is. Gives the
// number of entries changed; what cannot be changed stays as it was.
qsizetype MakePrivate(const QString &folder);
