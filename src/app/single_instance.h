#pragma once

#include "unique_fd.h"

#include <QString>

// One copy of the program per user session: an exclusive lock on a file in
// the user's runtime folder. The kernel drops the lock when the process
// ends, however it ends, so a later start always gets it.
class SingleInstanceGuard
{
public:
    // The lock file in the given folder, or in the default folder when empty;
    // a collection other than the usual one has a lock of its own (see CollectionKey).
    explicit SingleInstanceGuard(const QString &folder = {}, const QString &collectionKey = {});
    SingleInstanceGuard(const SingleInstanceGuard &) = delete;
    SingleInstanceGuard &operator=(const SingleInstanceGuard &) = delete;

    // False when another copy holds the lock.
    bool tryAcquire();

    // $XDG_RUNTIME_DIR, else a folder of the user's own under the temp folder.
    static QString defaultFolder();

private:
    QString m_fileName;
    UniqueFd m_fd;
};
