#pragma once

#include "unique_fd.h"

#include <QDateTime>
#include <QString>

// One writer per collection, whatever the session or machine: a record lock
// (fcntl, open-file-description locks where the kernel has them) on a file
// in the data folder, which works on local file systems and on NFS and
// which the kernel drops when the holder dies. The file names the holder.
class CollectionLock
{
public:
    enum class Result {
        Locked, // this copy writes the collection
        HeldElsewhere, // another copy does: see holder()
        ReadOnly, // the folder or its medium cannot be written
    };

    struct Holder
    {
        QString host;
        qint64 pid = 0;
        QDateTime since;
    };

    CollectionLock() = default;
    ~CollectionLock();
    CollectionLock(const CollectionLock &) = delete;
    CollectionLock &operator=(const CollectionLock &) = delete;

    // Takes the lock on the file, making it when needed, and writes this
    // copy's host, process and time into it.
    Result acquire(const QString &fileName);
    void release();
    bool isLocked() const { return m_fd.valid(); }
    const Holder &holder() const { return m_holder; }

private:
    UniqueFd m_fd;
    Holder m_holder;
};

// "This collection is open in Ravelstock on HOST (process PID) since TIME."
QString DescribeLockHolder(const CollectionLock::Holder &holder);

// Opens the collection of the data folder for this copy: takes the lock or,
// when the collection cannot be written or another copy holds it, asks
// whether to open it read-only. Sets the collection's read-only state.
// False when the user chose to quit.
bool OpenCollection(CollectionLock &lock, const QString &lockFileName);
