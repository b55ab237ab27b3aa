#pragma once

#include "file_io.h"

#include <QByteArray>
#include <QString>

// A file that grows only at its end, each append on the disk when append()
// returns: the journal of changes beside a table. The file is made whole on
// its first append, by the safe protocol of ReplaceFile, so that its name
// never stands for a file cut short at its start.
class AppendFile
{
public:
    explicit AppendFile(QString fileName = {});
    ~AppendFile();
    AppendFile(const AppendFile &) = delete;
    AppendFile &operator=(const AppendFile &) = delete;

    const QString &fileName() const { return m_fileName; }
    // Takes up the file as it stands on disk now, before it is read; a file
    // of another name closes the previous one.
    void adopt(const QString &fileName);

    // Appends `data` and syncs it. Without a file, makes one of `start`
    // followed by `data`. A failed append is cut off the file again, so that
    // the file always ends with a whole append; should even that fail,
    // damaged() holds until the file is replaced or removed. Throws AppError
    // naming the file.
    void append(const QByteArray &start, const QByteArray &data);
    // The whole file anew, as ReplaceFile writes it.
    void replace(const QByteArray &data);
    // Cuts the file back to its first `length` bytes, synced: the remains of
    // an append a crash interrupted. Throws AppError; damaged() holds then.
    void truncate(qint64 length);
    // Removes the file; false, keeping it, when it cannot be removed.
    bool remove();

    bool damaged() const { return m_damaged; }
    // Its length as this copy last wrote it, 0 without a file.
    qint64 size() const { return m_size; }
    // Whether a file stands under the name as far as this copy knows.
    bool exists() const { return m_stamp.exists; }
    // True when the file on disk is no longer as this copy took it up or
    // last wrote it: replaced, rewritten, made or removed by someone else.
    bool changedElsewhere() const { return StampOfFile(m_fileName) != m_stamp; }

private:
    void open();
    void close();

    QString m_fileName;
    UniqueFd m_fd;
    qint64 m_size = 0;
    bool m_damaged = false;
    FileStamp m_stamp;
};
