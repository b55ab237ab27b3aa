#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// How a table comes in at start-up: from its file, or from its backup when
// the file is missing or cannot be read, so that a lost or damaged table
// never costs the collection.

struct TableTexts
{
    // "The ... table was missing. Ravelstock opened its backup of %1, with %2 ...": date, rows.
    const char *missing;
    // "The ... file \"%1\" cannot be read: %2.": file, problem.
    const char *unreadable;
};

enum class TableSource {
    None, // neither the file nor its backup: an empty table
    File, // the table file itself
    Backup, // the backup, which the caller writes back as the table
};

// Reads the table with `parse`, which fills the store from the bytes (all or
// nothing), throws AppError describing what is wrong, and gives the number of
// rows. A missing file with a backup: the backup is read and the user told.
// A file that cannot be read: the error names it and the problem and offers
// the backup; taken, the damaged file is kept as FileName.damaged-<time>
// (never written over). Throws AppError when neither can be read.
TableSource LoadTable(const QString &fileName, const QString &backupName, const TableTexts &texts,
                      const std::function<qsizetype(QByteArray)> &parse);

// After a load from the backup, writes the table back with `save`, unless the
// collection is read-only; should that fail, the user is warned, the backup
// stays and the next save tries again.
void WriteBackFromBackup(TableSource source, const std::function<void()> &save);
