#pragma once

#include "paths.h"
#include "unique_fd.h"

#include <QByteArray>
#include <QString>

// When a written file must be on the disk.
enum class Durability {
    Synced, // before ReplaceFile returns
    Deferred, // at the next SyncDeferredWrites; for many new files at once
};

// Who may read a file the program writes: the collection's files are the
// user's alone; an export goes wherever the user put it, for others too.
enum class FileAccess {
    Private, // 0600
    Shared, // 0666 less the umask, as other programs make files
};

// Who a file on disk is: the same name may have been given to a new file,
// or the file rewritten, since the program last looked.
struct FileStamp
{
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;

    bool operator==(const FileStamp &) const = default;
};
FileStamp StampOfFile(const QString &fileName);
FileStamp StampOfDescriptor(int fd);

// Replaces a file without ever leaving it half written: the data goes to a
// new file in the same folder, is synced to disk, and only then takes the
// file's place. When a backup name is given, the replaced file becomes the
// backup (the previous backup is dropped; when there is no file to replace,
// the backup stays as it is); a complete file stays under the file's own
// name at every moment. A failed sync of the file or its folder is a failure. Throws AppError when the data cannot be
// written; the old file is then untouched.
void ReplaceFile(const QString &fileName, const QByteArray &data, const QString &backupName = {},
                 Durability durability = Durability::Synced, FileAccess access = FileAccess::Private);

// The same for data made piece by piece: written to a new file beside the
// file as it comes, put in place by commit(). Destroyed without a commit,
// it leaves the old file as it was. Throws AppError on any failure.
class FileReplacer
{
public:
    FileReplacer(const QString &fileName, const QString &backupName = {}, Durability durability = Durability::Synced,
                 FileAccess access = FileAccess::Private);
    ~FileReplacer();
    FileReplacer(const FileReplacer &) = delete;
    FileReplacer &operator=(const FileReplacer &) = delete;

    void write(const char *data, size_t size);
    void commit();
    // The committed file as it now stands in place.
    const FileStamp &stamp() const { return m_stamp; }

private:
    QString m_fileName;
    QString m_backupName;
    Durability m_durability;
    QByteArray m_temp;
    UniqueFd m_fd;
    qint64 m_written = 0;
    bool m_committed = false;
    FileStamp m_stamp;
};

// Writes a file that does not exist yet, with deferred durability: no file
// stands to be lost, so it needs no temporary twin. Should the name be taken
// after all, the file is replaced as ReplaceFile does. Throws AppError.
void WriteNewFile(const QString &fileName, const QByteArray &data, FileAccess access = FileAccess::Private);

// Throws AppError "Could not write the file ...", with the system's reason.
[[noreturn]] void FailWrite(const QString &fileName, int error);

// Puts every deferred write on the disk: one sync per file system rather
// than one per file.
void SyncDeferredWrites();

// Whether the last part of a name may be a symbolic link. The collection's
// own files never are one, so a link there is refused rather than followed.
enum class Links {
    Refuse,
    Follow,
};

// Opens a file for reading that must be a regular file: without waiting on
// a pipe or a device put in its place, and checked on what was opened.
// Gives the descriptor, or throws AppError naming the file and the problem.
int OpenRegularFile(const QString &fileName, Links links);

// The whole of a regular file (OpenRegularFile); throws AppError naming the
// file when it cannot be read.
QByteArray ReadWholeFile(const QString &fileName, Links links = Links::Refuse);
