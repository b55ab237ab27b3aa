#include "table_file.h"

#include "clock.h"
#include "message_boxes.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <cerrno>
#include <unistd.h>

namespace {

// By full file name, so that a test's own folder never meets the program's.
QHash<QString, FileStamp> &knownStamps()
{
    static QHash<QString, FileStamp> stamps;
    return stamps;
}

} // namespace

QString AsideFileName(const QString &fileName, const QString &what)
{
    const QString base = fileName + QLatin1Char('.') + what + QLatin1Char('-')
        + FromDateTime(Now()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString name = base;
    for (int n = 2; QFileInfo::exists(name); ++n)
        name = base + QStringLiteral("-%1").arg(n);
    return name;
}

QByteArray ReadTableFile(const QString &fileName)
{
    // Looked at before reading: a change made while it is read shows as a change.
    const FileStamp stamp = StampOfFile(fileName);
    QByteArray bytes = ReadWholeFile(fileName);
    knownStamps().insert(fileName, stamp);
    return bytes;
}

void RememberTableFile(const QString &fileName)
{
    knownStamps().insert(fileName, StampOfFile(fileName));
}

bool ChangedElsewhere(const QString &fileName)
{
    const auto known = knownStamps().constFind(fileName);
    return known != knownStamps().cend() && StampOfFile(fileName) != *known;
}

QString KeepChangedCopy(const QString &fileName)
{
    return KeepCopyAside(fileName, QStringLiteral("changed-elsewhere"));
}

QString KeepCopyAside(const QString &fileName, const QString &what)
{
    const QString aside = AsideFileName(fileName, what);
    const QByteArray from = QFile::encodeName(fileName);
    const QByteArray to = QFile::encodeName(aside);
    if (::link(from.constData(), to.constData()) != 0 && ::rename(from.constData(), to.constData()) != 0)
        FailWrite(aside, errno);
    return aside;
}

void WriteTableFile(const QString &fileName, const QString &backupName, const std::function<void(FileReplacer &)> &fill)
{
    // A table removed meanwhile leaves nothing to keep.
    const QString aside =
        ChangedElsewhere(fileName) && StampOfFile(fileName).exists ? KeepChangedCopy(fileName) : QString();
    FileReplacer file(fileName, backupName);
    fill(file);
    file.commit();
    knownStamps().insert(fileName, file.stamp());
    if (!aside.isEmpty())
        ShowWarning(Tr("The file \"%1\" was changed by another program while Ravelstock had it open. "
                       "Ravelstock saved its own version under that name, and kept the other program's "
                       "version as \"%2\".")
                        .arg(QDir::toNativeSeparators(fileName), QDir::toNativeSeparators(aside)));
}
