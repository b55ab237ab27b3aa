#include "table_recovery.h"

#include "app_error.h"
#include "collection_state.h"
#include "file_io.h"
#include "message_boxes.h"
#include "table_file.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <cstdio>

namespace {

QString backupDate(const QString &backupName)
{
    return QLocale::system().toString(QFileInfo(backupName).lastModified(), QLocale::ShortFormat);
}

qsizetype parseFile(const QString &fileName, const TableTexts &texts, const std::function<qsizetype(QByteArray)> &parse)
{
    try {
        return parse(ReadTableFile(fileName));
    } catch (const AppError &e) {
        throw AppError(Tr(texts.unreadable).arg(QDir::toNativeSeparators(fileName), e.message()));
    }
}

} // namespace

void WriteBackFromBackup(TableSource source, const std::function<void()> &save)
{
    if (source != TableSource::Backup || IsCollectionReadOnly())
        return;
    try {
        save();
    } catch (const AppError &e) {
        ShowWarning(e.message());
    }
}

TableSource LoadTable(const QString &fileName, const QString &backupName, const TableTexts &texts,
                      const std::function<qsizetype(QByteArray)> &parse)
{
    const bool hasBackup = QFileInfo::exists(backupName);
    if (!QFileInfo::exists(fileName)) {
        if (!hasBackup) {
            RememberTableFile(fileName);
            return TableSource::None;
        }
        const QString date = backupDate(backupName);
        const qsizetype rows = parseFile(backupName, texts, parse);
        // What stands under the table's name is nothing; the table written back replaces that.
        RememberTableFile(fileName);
        ShowInformation(Tr(texts.missing).arg(date).arg(rows));
        return TableSource::Backup;
    }
    try {
        parseFile(fileName, texts, parse);
        return TableSource::File;
    } catch (const AppError &e) {
        if (!hasBackup)
            throw;
        const QString question = e.message() + QStringLiteral("\n\n")
            + Tr("Open its backup of %1 instead? The damaged file is kept under a new name.")
                  .arg(backupDate(backupName));
        if (!AskYesNo(Tr("Open Backup"), question))
            throw;
    }
    parseFile(backupName, texts, parse);
    if (!IsCollectionReadOnly()) {
        const QString damaged = AsideFileName(fileName, QStringLiteral("damaged"));
        if (::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(damaged).constData()) != 0)
            FailWrite(damaged, errno);
        RememberTableFile(fileName);
    }
    return TableSource::Backup;
}
