#pragma once

#include <QString>

// Where the program keeps its files. Every folder name ends with '/';
// nothing is cached, so each call works the name out afresh.

// True when the executable does not live on a fixed local disk (a memory
// stick, a network share, an optical disc, a RAM disk, FUSE or an unknown
// file system): the data then stays beside the executable.
bool IsPortable();
bool IsFixedDisk(const QString &fileSystemType, bool removable);

// The executable the user starts: this one, or the one set below. The
// portable check, the name of the usual folder and the installed files
// are all found from it.
QString GetProgramFile();
// For the window program, which the command-line front starts from
// elsewhere: the front's file stands for the program.
void SetProgramFile(const QString &file);

QString GetAppFolder();
QString GetDataFolder();
QString GetOptionsFileName();
QString GetItemsFileName();
QString GetItemsBackupFileName();
// The changes to the notes made since Items.xml was last written whole.
QString GetItemsJournalFileName();
QString GetCategoriesFileName();
QString GetCategoriesBackupFileName();
// The file whose record lock says which copy of the program writes the
// collection; it lives in the data folder so that every machine sees it.
QString GetLockFileName();
// The full-text index of the notes: derived data, outside the data folder
// so that no snapshot or copy of Data/ carries it.
QString GetSearchIndexFileName();
// Snapshots of the whole collection, one folder each, beside the data folder.
QString GetBackupsFolder();
// The content file of a note, or an empty name when the id is not one that
// may become part of a file name (see IsSafeUniqueId).
QString GetItemFileName(const QString &uniqueId);
// The same in the data folder given: for a thread that took the folder's
// name once rather than asking for it with each note.
QString ItemFileNameIn(const QString &dataFolder, const QString &uniqueId);

// Every file the program makes in the collection is its owner's alone.
constexpr unsigned PrivateFileMode = 0600;
constexpr unsigned PrivateFolderMode = 0700;

// Makes the folder and any missing parents, each made one its owner's alone.
// A failure shows later, at the first read or write inside.
void MakePrivateFolder(const QString &folder);

// Makes the program folder and the data folder with any missing parents,
// each its owner's alone (MakePrivateFolder). A failure shows later, at the first read or write inside them.
void CreateAppFolders();

// A short name that tells one folder from another, the same for every name
// the folder goes by; for names of files that stand for it elsewhere.
QString FolderKey(const QString &folder);

// The collection folder named on the command line, used whole as a portable
// folder is; an empty name goes back to the usual one.
void SetAppFolder(const QString &folder);

// Tests keep the program's files in a folder of their own.
void SetAppFolderForTesting(const QString &folder);
