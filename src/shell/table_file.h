#pragma once

#include "file_io.h"

#include <QByteArray>
#include <QString>

#include <functional>

// The program's two table files, as this copy last read or wrote them. A
// sync tool or another program may replace a table while the program runs;
// such a file is never written over unseen.

// Reads a table file whole and remembers how it stood on disk. Throws
// AppError naming the file when it cannot be read.
QByteArray ReadTableFile(const QString &fileName);
// Remembers how the file stands on disk now (also that there is none).
void RememberTableFile(const QString &fileName);
// True when the file on disk is no longer the one this copy last read or
// wrote: replaced, rewritten, made or removed by someone else. False for a
// file this copy never looked at.
bool ChangedElsewhere(const QString &fileName);

// Writes a table by the safe protocol of FileReplacer, keeping the previous
// file as the backup. When the file on disk is no longer the one this copy
// last read or wrote, the other copy is first kept under a name that says so
// (FileName.changed-elsewhere-YYYYMMDD-HHMMSS), and the user is told which is
// which once the save is done. Throws AppError; the files then stay as they were.
void WriteTableFile(const QString &fileName, const QString &backupName,
                    const std::function<void(FileReplacer &)> &fill);

// Keeps the file as another program left it under the name
// FileName.changed-elsewhere-YYYYMMDD-HHMMSS, as a second name of the same
// file, so that its own name never goes empty; gives that name. Throws AppError.
QString KeepChangedCopy(const QString &fileName);
// The same under FileName.<what>-YYYYMMDD-HHMMSS.
QString KeepCopyAside(const QString &fileName, const QString &what);

// A name beside the file for a copy of it kept aside, stamped with the time:
// FileName.<what>-YYYYMMDD-HHMMSS, never the name of an existing file.
QString AsideFileName(const QString &fileName, const QString &what);
