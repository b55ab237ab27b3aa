#pragma once

#include <QByteArray>
#include <QString>

// When a written file must be on the disk.
enum class Durability {
    Synced,   // before ReplaceFile returns
    Deferred, // at the next SyncDeferredWrites; for many new files at once
};

// Replaces a file without ever leaving it half written: the data goes to a
// new file in the same folder, is synced to disk, and only then takes the
// file's place. When a backup name is given, the replaced file becomes the
// backup (the previous backup is dropped); a complete file stays under the
// file's own name at every moment. Throws AppError when the data cannot be
// written; the old file is then untouched.
void ReplaceFile(const QString &fileName, const QByteArray &data, const QString &backupName = {},
                 Durability durability = Durability::Synced);

// The same for data made piece by piece: written to a new file beside the
// file as it comes, put in place by commit(). Destroyed without a commit,
// it leaves the old file as it was. Throws AppError on any failure.
class FileReplacer
{
public:
    FileReplacer(const QString &fileName, const QString &backupName = {},
                 Durability durability = Durability::Synced);
    ~FileReplacer();
    FileReplacer(const FileReplacer &) = delete;
    FileReplacer &operator=(const FileReplacer &) = delete;

    void write(const char *data, size_t size);
    void commit();

private:
    QString m_fileName;
    QString m_backupName;
    Durability m_durability;
    QByteArray m_temp;
    int m_fd = -1;
    qint64 m_written = 0;
    bool m_committed = false;
};

// Writes a file that does not exist yet, with deferred durability: no file
// stands to be lost, so it needs no temporary twin. Should the name be taken
// after all, the file is replaced as ReplaceFile does. Throws AppError.
void WriteNewFile(const QString &fileName, const QByteArray &data);

// Puts every deferred write on the disk: one sync per file system rather
// than one per file.
void SyncDeferredWrites();

// The whole file; throws AppError naming the file when it cannot be read.
QByteArray ReadWholeFile(const QString &fileName);
