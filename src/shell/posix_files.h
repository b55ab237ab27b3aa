#pragma once

#include "unique_fd.h"

#include <QString>

#include <stop_token>

#include <dirent.h>

// File-system steps below Qt's, on descriptors of folders, for the writes
// that must not lose data. Each gives 0 or the system's error (errno) for
// the caller to name in its own message.

// Opens a folder to work in: name lookups relative to it, its sync.
UniqueFd OpenFolder(const QString &folder);

enum class SyncScope {
    Folder, // the folder's entries
    FileSystem, // everything written to the folder's file system
};

// Puts a folder's entries on the disk: a rename is not done until they are.
// A file system that cannot sync a folder makes its renames as durable as
// they get, and counts as synced.
int SyncFolder(int folderFd, SyncScope scope = SyncScope::Folder);
// The same by name; a folder removed since holds nothing left to sync.
int SyncFolder(const QString &folder, SyncScope scope = SyncScope::Folder);

// A rename that never takes the place of an existing entry, not even of an
// empty folder, which a plain rename would replace: EEXIST then.
int RenameNoReplace(int fromFd, const char *from, int toFd, const char *to);
// Swaps two entries in one step; EINVAL, ENOSYS or EOPNOTSUPP where the
// file system cannot.
int ExchangeNames(int fromFd, const char *from, int toFd, const char *to);

// Removes an entry and, for a folder, everything in it, without following
// links. Stops early once `stop` is asked, leaving the rest for a later
// removal; what cannot be removed stays.
void RemoveTreeAt(int parentFd, const char *name, std::stop_token stop = {});

// Copies the regular file `name` into another folder under the same name,
// with its mode, synced. A name that is no regular file (gone, a link, a
// pipe put in its place) is nothing to copy and gives 0. A failed copy
// leaves nothing behind; an existing name gives EEXIST.
int CopyFileSynced(int fromFd, int toFd, const char *name);

// The entries of an open folder, its descriptor owned by the listing.
class FolderListing
{
public:
    explicit FolderListing(UniqueFd folder);
    // Through a descriptor of its own, so that the listing shares no read
    // position with the caller's.
    static FolderListing of(int folderFd);
    ~FolderListing();
    FolderListing(const FolderListing &) = delete;
    FolderListing &operator=(const FolderListing &) = delete;

    // 0, or why the folder cannot be listed.
    int error() const { return m_error; }
    // The listed folder's descriptor, -1 when it cannot be listed.
    int fd() const;
    // The next entry, or null at the end or on an error (error() tells).
    const dirent *next();

private:
    DIR *m_dir = nullptr;
    int m_error = 0;
};
