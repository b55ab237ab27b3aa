#include "paths.h"

#include "unique_id.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStorageInfo>

#include <cerrno>
#include <sys/stat.h>

namespace {

// The folder named on the command line or by a test; empty for the usual one.
QString &testFolder()
{
    static QString folder;
    return folder;
}

QString &programFile()
{
    static QString file;
    return file;
}

QString withSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/');
}

QString executablePath()
{
    if (!programFile().isEmpty())
        return programFile();
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
}

// The removable flag of the disk under a block device such as /dev/sdb1.
bool isRemovableDevice(const QString &device)
{
    if (!device.startsWith(QLatin1String("/dev/")))
        return false;
    const QString name = QFileInfo(QFileInfo(device).canonicalFilePath()).fileName();
    const QString sysPath = QFileInfo(QStringLiteral("/sys/class/block/") + name).canonicalFilePath();
    if (sysPath.isEmpty())
        return false;
    // A partition sits inside its disk's folder, which carries the flag.
    for (const QString &folder : {sysPath, QFileInfo(sysPath).path()}) {
        QFile flag(folder + QStringLiteral("/removable"));
        if (flag.open(QIODevice::ReadOnly))
            return flag.readAll().trimmed() == "1";
    }
    return false;
}

} // namespace

QString GetProgramFile()
{
    return executablePath();
}

void SetProgramFile(const QString &file)
{
    programFile() = file;
}

bool IsFixedDisk(const QString &fileSystemType, bool removable)
{
    static const QStringList localDiskTypes = {
        QStringLiteral("ext2"),    QStringLiteral("ext3"),     QStringLiteral("ext4"),    QStringLiteral("xfs"),
        QStringLiteral("btrfs"),   QStringLiteral("f2fs"),     QStringLiteral("jfs"),     QStringLiteral("reiserfs"),
        QStringLiteral("zfs"),     QStringLiteral("bcachefs"), QStringLiteral("nilfs2"),  QStringLiteral("vfat"),
        QStringLiteral("msdos"),   QStringLiteral("exfat"),    QStringLiteral("ntfs"),    QStringLiteral("ntfs3"),
        QStringLiteral("hfsplus"), QStringLiteral("overlay"),  QStringLiteral("squashfs")};
    return !removable && localDiskTypes.contains(fileSystemType);
}

bool IsPortable()
{
    const QString exe = executablePath();
    if (exe.isEmpty())
        return true;
    const QStorageInfo storage(QFileInfo(exe).absolutePath());
    if (!storage.isValid())
        return true;
    return !IsFixedDisk(QString::fromUtf8(storage.fileSystemType()),
                        isRemovableDevice(QString::fromUtf8(storage.device())));
}

QString GetAppFolder()
{
    if (!testFolder().isEmpty())
        return withSlash(testFolder());
    const QFileInfo exe(executablePath());
    // The disk under the program stays what it is while it runs; asking costs a read of the mount table.
    static const bool portable = IsPortable();
    if (portable)
        return withSlash(exe.absolutePath());
    const QString roaming = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    return withSlash(roaming) + exe.completeBaseName() + QStringLiteral(".1/");
}

QString GetDataFolder()
{
    return GetAppFolder() + QStringLiteral("Data/");
}

QString GetOptionsFileName()
{
    return GetAppFolder() + QStringLiteral("options.ini");
}

QString GetItemsFileName()
{
    return GetDataFolder() + QStringLiteral("Items.xml");
}

QString GetItemsBackupFileName()
{
    return GetItemsFileName() + QStringLiteral(".Backup");
}

QString GetItemsJournalFileName()
{
    return GetItemsFileName() + QStringLiteral(".journal");
}

QString GetCategoriesFileName()
{
    return GetDataFolder() + QStringLiteral("Categories.xml");
}

QString GetCategoriesBackupFileName()
{
    return GetCategoriesFileName() + QStringLiteral(".Backup");
}

QString GetLockFileName()
{
    return GetDataFolder() + QStringLiteral("Collection.lock");
}

QString GetBackupsFolder()
{
    return GetAppFolder() + QStringLiteral("Backups/");
}

QString GetSearchIndexFileName()
{
    return GetAppFolder() + QStringLiteral("Search.index");
}

QString GetItemFileName(const QString &uniqueId)
{
    return ItemFileNameIn(GetDataFolder(), uniqueId);
}

QString ItemFileNameIn(const QString &dataFolder, const QString &uniqueId)
{
    if (!IsSafeUniqueId(uniqueId))
        return {};
    return dataFolder + uniqueId + QStringLiteral(".rtf");
}

void MakePrivateFolder(const QString &folder)
{
    const QString path = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    for (qsizetype slash = path.indexOf(u'/', 1);; slash = path.indexOf(u'/', slash + 1)) {
        const QByteArray part = QFile::encodeName(slash < 0 ? path : path.left(slash));
        if (::mkdir(part.constData(), PrivateFolderMode) != 0 && errno != EEXIST)
            return;
        if (slash < 0)
            return;
    }
}

void CreateAppFolders()
{
    MakePrivateFolder(GetDataFolder());
}

QString FolderKey(const QString &folder)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString name = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    return QString::fromLatin1(QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha1).toHex().left(16));
}

void SetAppFolder(const QString &folder)
{
    testFolder() = folder;
}

void SetAppFolderForTesting(const QString &folder)
{
    SetAppFolder(folder);
}
