#include "snapshots.h"

#include "app_error.h"
#include "background_work.h"
#include "clock.h"
#include "file_io.h"
#include "ini_file.h"
#include "options.h"
#include "paths.h"
#include "posix_files.h"
#include "translate.h"
#include "unique_id.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString StampFormat = QStringLiteral("yyyy-MM-dd-HHmmss");
const QString ManifestName = QStringLiteral("Snapshot.ini");
const QString ManifestSection = QStringLiteral("snapshot");
const QString ManifestNotes = QStringLiteral("Notes");
// Folders under hidden names are never listed as snapshots: one being made,
// one of the two folders of a restore, one being removed.
const QString PartialPrefix = QStringLiteral(".partial-");
const QString RestorePrefix = QStringLiteral(".restore-");
const QString RestoreOldPrefix = QStringLiteral(".restore-old-");
const QString PrunedPrefix = QStringLiteral(".pruned-");

bool hardLinksAllowed = true;
bool folderExchangeAllowed = true;

// A system call that failed, on its way to the message that names the folder.
struct SystemFailure
{
    int error;
};

[[noreturn]] void failWithErrno()
{
    throw SystemFailure {errno};
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

QString withoutSlash(const QString &folder)
{
    return folder.endsWith(QLatin1Char('/')) ? folder.chopped(1) : folder;
}

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

// Throws the error unless there is none.
void check(int error)
{
    if (error != 0)
        throw SystemFailure {error};
}

UniqueFd openFolder(const QString &folder)
{
    UniqueFd fd = OpenFolder(folder);
    if (!fd)
        failWithErrno();
    return fd;
}

void removeTree(const std::string &path, std::stop_token stop = {})
{
    RemoveTreeAt(AT_FDCWD, path.c_str(), std::move(stop));
}

// Removes folders nobody needs any more in the background: freeing a
// snapshot of a large collection means unlinking a file per note. Folders
// are hidden before they get here, so nobody sees one half removed. At the
// end of the program the removal stops; a folder left half removed, or by
// a crash, is removed at the next start.
class FolderRemover
{
public:
    ~FolderRemover()
    {
        BackgroundJob job;
        {
            const std::lock_guard lock(m_queue->mutex);
            job = std::move(m_job);
        }
        job.stop();
    }
    void remove(const QString &folder)
    {
        const std::lock_guard lock(m_queue->mutex);
        m_queue->folders.push_back(QFile::encodeName(withoutSlash(folder)).toStdString());
        if (m_queue->running)
            return;
        // The last job has taken nothing since it found the queue empty.
        m_job.waitAlways();
        m_queue->running = true;
        m_job = StartBackgroundWork([queue = m_queue](std::stop_token stop) { run(*queue, stop); });
    }

private:
    struct Queue
    {
        std::mutex mutex;
        std::deque<std::string> folders;
        bool running = false;
    };

    static void run(Queue &queue, const std::stop_token &stop)
    {
        for (;;) {
            std::string folder;
            {
                const std::lock_guard lock(queue.mutex);
                if (queue.folders.empty() || stop.stop_requested()) {
                    queue.running = false;
                    return;
                }
                folder = std::move(queue.folders.front());
                queue.folders.pop_front();
            }
            removeTree(folder, stop);
        }
    }

    std::shared_ptr<Queue> m_queue = std::make_shared<Queue>();
    BackgroundJob m_job;
};

FolderRemover &oldFolders()
{
    static FolderRemover remover;
    return remover;
}

// A folder made under a hidden name, removed again unless it is kept.
class PendingFolder
{
public:
    PendingFolder() = default;
    ~PendingFolder()
    {
        if (!m_path.isEmpty())
            removeTree(QFile::encodeName(m_path).toStdString());
    }
    PendingFolder(const PendingFolder &) = delete;
    PendingFolder &operator=(const PendingFolder &) = delete;

    // A new folder "<prefix>XXXXXX", its owner's alone as mkdtemp makes it.
    void make(const QString &prefix)
    {
        QByteArray name = QFile::encodeName(prefix) + "XXXXXX";
        if (!::mkdtemp(name.data()))
            failWithErrno();
        m_path = QFile::decodeName(name);
    }
    const QString &path() const { return m_path; }
    QString name() const { return fileNameOf(m_path); }
    void keep() { m_path.clear(); }

private:
    QString m_path;
};

// What a snapshot holds of the data folder: the two tables and the content
// files of notes; never the lock file, the backups of the tables, files
// half written or anything else.
class CollectionFiles
{
public:
    CollectionFiles()
        : m_items(QFile::encodeName(fileNameOf(GetItemsFileName()))),
          m_categories(QFile::encodeName(fileNameOf(GetCategoriesFileName()))),
          m_journal(QFile::encodeName(fileNameOf(GetItemsJournalFileName())))
    { }
    bool contains(const char *name) const
    {
        if (m_items == name || m_categories == name || m_journal == name)
            return true;
        constexpr size_t Extension = 4;
        constexpr size_t LongestId = 32;
        const size_t length = std::strlen(name);
        if (length <= Extension || length > LongestId + Extension
            || std::memcmp(name + length - Extension, ".rtf", Extension) != 0)
            return false;
        // The id is checked as the rest of the program checks it, without a string made per file.
        char16_t id[LongestId];
        for (size_t i = 0; i < length - Extension; ++i)
            id[i] = char16_t(static_cast<unsigned char>(name[i]));
        return IsSafeUniqueId(QStringView(id, qsizetype(length - Extension)));
    }
    const QByteArray &items() const { return m_items; }
    const QByteArray &categories() const { return m_categories; }
    // A file that grows in place: a hard link would share its later appends.
    bool growsInPlace(const char *name) const { return m_journal == name; }

private:
    QByteArray m_items;
    QByteArray m_categories;
    QByteArray m_journal;
};

bool isRegularFile(int folderFd, const dirent *entry)
{
    if (entry->d_type != DT_UNKNOWN)
        return entry->d_type == DT_REG;
    struct stat info;
    return ::fstatat(folderFd, entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(info.st_mode);
}

bool linksRefused(int error)
{
    return error == EXDEV || error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EMLINK;
}

// Puts the collection's files of one folder into another: hard links where
// the file system makes them, synced copies where it does not.
void transferCollection(int fromFd, int toFd)
{
    const CollectionFiles files;
    FolderListing listing = FolderListing::of(fromFd);
    check(listing.error());
    bool links = hardLinksAllowed;
    while (const dirent *entry = listing.next()) {
        const char *name = entry->d_name;
        if (files.contains(name) && isRegularFile(listing.fd(), entry)) {
            if (links && !files.growsInPlace(name) && ::linkat(fromFd, name, toFd, name, 0) == 0)
                continue;
            if (links && !files.growsInPlace(name)) {
                const int error = errno;
                // A file gone since the listing is not part of the collection any more.
                if (error == ENOENT)
                    continue;
                if (!linksRefused(error))
                    throw SystemFailure {error};
                // Too many links is about one file; the others refuse for the whole file system.
                links = error == EMLINK;
            }
            check(CopyFileSynced(fromFd, toFd, name));
        }
    }
    check(listing.error());
}

// The notes of a table file: its rows, counted without reading the table.
qsizetype countNotes(int folderFd, const QByteArray &itemsName)
{
    const UniqueFd fd(::openat(folderFd, itemsName.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0)
        return errno == ENOENT ? 0 : -1;
    struct stat info;
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    if (info.st_size == 0)
        return 0;
    const size_t size = size_t(info.st_size);
    void *mapped = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd.get(), 0);
    if (mapped == MAP_FAILED)
        return -1;
    ::madvise(mapped, size, MADV_SEQUENTIAL);
    const char *p = static_cast<const char *>(mapped);
    const char *end = p + size;
    qsizetype rows = 0;
    // Every row is a "<ROW" tag; "<ROWDATA" is not one.
    while (const void *found = ::memmem(p, size_t(end - p), "<ROW", 4)) {
        const char *after = static_cast<const char *>(found) + 4;
        if (after < end
            && (*after == ' ' || *after == '/' || *after == '>' || *after == '\t' || *after == '\n' || *after == '\r'))
            ++rows;
        p = after;
    }
    ::munmap(mapped, size);
    return rows;
}

void writeManifest(const QString &folder, qsizetype notes)
{
    IniFile manifest(folder + ManifestName);
    manifest.writeString(ManifestSection, ManifestNotes, QString::number(notes));
    manifest.save();
}

qsizetype readManifest(const QString &folder)
{
    const IniFile manifest(folder + ManifestName);
    bool ok = false;
    const qsizetype notes = manifest.readString(ManifestSection, ManifestNotes, QString()).toLongLong(&ok);
    return ok && notes >= 0 ? notes : -1;
}

QString stampOf(TDateTime time)
{
    return FromDateTime(time).toString(StampFormat);
}

QDateTime timeOfStamp(const QString &stamp)
{
    return QDateTime::fromString(stamp, StampFormat);
}

struct SnapshotName
{
    QString name;
    QString stamp;
    int suffix = 1;
};

// The complete snapshots in the folder, newest first.
std::vector<SnapshotName> snapshotNames(const QString &backups)
{
    static const QRegularExpression pattern(QStringLiteral("^(\\d{4}-\\d{2}-\\d{2}-\\d{6})(?:-(\\d{1,6}))?$"));
    std::vector<SnapshotName> names;
    const QStringList entries = QDir(backups).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QString &entry : entries) {
        const QRegularExpressionMatch match = pattern.match(entry);
        if (match.hasMatch() && timeOfStamp(match.captured(1)).isValid())
            names.push_back({entry, match.captured(1), match.hasCaptured(2) ? match.captured(2).toInt() : 1});
    }
    std::sort(names.begin(), names.end(), [](const SnapshotName &a, const SnapshotName &b) {
        return a.stamp != b.stamp ? a.stamp > b.stamp : a.suffix > b.suffix;
    });
    return names;
}

// Gives a finished folder its snapshot name: the stamp, or the stamp with
// the first free suffix from -2 on. Gives the name.
QString publish(int backupsFd, const QString &hiddenName, const QString &stamp)
{
    const QByteArray from = QFile::encodeName(hiddenName);
    constexpr int MostSuffixes = 10000;
    for (int n = 1; n < MostSuffixes; ++n) {
        const QString name = n == 1 ? stamp : stamp + QLatin1Char('-') + QString::number(n);
        const int error = RenameNoReplace(backupsFd, from.constData(), backupsFd, QFile::encodeName(name).constData());
        if (error == 0)
            return name;
        if (error != EEXIST && error != ENOTEMPTY)
            throw SystemFailure {error};
    }
    throw SystemFailure {EEXIST};
}

// Keeps the newest snapshots (the one just made at least) and hides the
// others at once, for the removal to free them in the background.
void prune(int backupsFd, const QString &backups)
{
    const size_t keep = size_t(std::max(1, Options().SnapshotsKept));
    const std::vector<SnapshotName> names = snapshotNames(backups);
    for (size_t i = keep; i < names.size(); ++i) {
        const QString hidden = PrunedPrefix + names[i].name;
        if (RenameNoReplace(backupsFd, QFile::encodeName(names[i].name).constData(), backupsFd,
                            QFile::encodeName(hidden).constData())
            == 0)
            oldFolders().remove(backups + hidden);
    }
}

// A folder of the collection's files under a hidden name becomes a snapshot:
// its manifest, its name, and the lock file's second name gone.
SnapshotInfo finishSnapshot(int backupsFd, const QString &backups, const QString &hiddenName, const QString &stamp)
{
    const QString hidden = backups + hiddenName + QLatin1Char('/');
    qsizetype notes = -1;
    {
        const UniqueFd folderFd(openFolder(hidden));
        ::unlinkat(folderFd.get(), QFile::encodeName(fileNameOf(GetLockFileName())).constData(), 0);
        notes = countNotes(folderFd.get(), CollectionFiles().items());
        writeManifest(hidden, notes);
        check(SyncFolder(folderFd.get()));
    }
    const QString name = publish(backupsFd, hiddenName, stamp);
    check(SyncFolder(backupsFd));
    return {backups + name + QLatin1Char('/'), timeOfStamp(stamp), notes};
}

UniqueFd makeBackupsFolder(const QString &backups)
{
    if (::mkdir(QFile::encodeName(backups).constData(), PrivateFolderMode) != 0 && errno != EEXIST)
        failWithErrno();
    return openFolder(backups);
}

std::optional<double> &snapshotDay()
{
    static std::optional<double> day;
    return day;
}

bool hasTable()
{
    return QFileInfo::exists(GetItemsFileName()) || QFileInfo::exists(GetCategoriesFileName());
}

// The rest of an interrupted restore: the files of the staging folder go into
// the emptied data folder, the tables last, so that a second interruption
// leaves the data folder without tables and this runs again.
void moveIntoDataFolder(const QString &staging)
{
    const UniqueFd fromFd(openFolder(staging));
    const UniqueFd toFd(openFolder(GetDataFolder()));
    const CollectionFiles files;
    QList<QByteArray> names;
    for (const QString &name : QDir(staging).entryList(QDir::Files | QDir::Hidden)) {
        const QByteArray encoded = QFile::encodeName(name);
        if (files.contains(encoded.constData()) && encoded != files.items() && encoded != files.categories())
            names << encoded;
    }
    names << files.categories() << files.items();
    for (const QByteArray &name : std::as_const(names)) {
        if (::renameat(fromFd.get(), name.constData(), toFd.get(), name.constData()) != 0 && errno != ENOENT)
            failWithErrno();
    }
    check(SyncFolder(toFd.get()));
}

bool holdsTable(const QString &folder)
{
    const CollectionFiles files;
    return QFileInfo::exists(folder + QFile::decodeName(files.items()))
        || QFileInfo::exists(folder + QFile::decodeName(files.categories()));
}

// The time in a hidden name "<prefix>yyyy-MM-dd-HHmmss-XXXXXX".
QString stampInName(const QString &name, const QString &prefix)
{
    const QString stamp = name.mid(prefix.size(), StampFormat.size());
    return timeOfStamp(stamp).isValid() ? stamp : stampOf(Now());
}

} // namespace

SnapshotInfo TakeSnapshot()
{
    const QString backups = GetBackupsFolder();
    const QString stamp = stampOf(Now());
    // Content files written with deferred durability are linked, not copied.
    SyncDeferredWrites();
    try {
        const UniqueFd backupsFd(makeBackupsFolder(backups));
        PendingFolder partial;
        partial.make(backups + PartialPrefix + stamp + QLatin1Char('-'));
        {
            const UniqueFd dataFd(openFolder(GetDataFolder()));
            const UniqueFd partialFd(openFolder(partial.path()));
            transferCollection(dataFd.get(), partialFd.get());
        }
        const SnapshotInfo info = finishSnapshot(backupsFd.get(), backups, partial.name(), stamp);
        partial.keep();
        prune(backupsFd.get(), backups);
        return info;
    } catch (const SystemFailure &failure) {
        throw AppError(Tr("Could not make a backup of the collection in \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(backups), systemError(failure.error)));
    }
}

bool DailySnapshotDue()
{
    if (Options().SnapshotsKept <= 0)
        return false;
    const double today = Today();
    if (snapshotDay() == today || !hasTable())
        return false;
    snapshotDay() = today;
    const QString prefix = FromDateTime(today).toString(QStringLiteral("yyyy-MM-dd-"));
    for (const SnapshotName &name : snapshotNames(GetBackupsFolder())) {
        if (name.stamp.startsWith(prefix))
            return false;
    }
    return true;
}

void ResetSnapshotDayForTesting()
{
    snapshotDay().reset();
}

bool SnapshotBeforeChangeDue()
{
    return Options().SnapshotsKept > 0;
}

std::vector<SnapshotInfo> ListSnapshots()
{
    const QString backups = GetBackupsFolder();
    std::vector<SnapshotInfo> list;
    for (const SnapshotName &name : snapshotNames(backups)) {
        const QString folder = backups + name.name + QLatin1Char('/');
        list.push_back({folder, timeOfStamp(name.stamp), readManifest(folder)});
    }
    return list;
}

void RestoreSnapshot(const SnapshotInfo &snapshot)
{
    const QString backups = GetBackupsFolder();
    const QString data = withoutSlash(GetDataFolder());
    const QString stamp = stampOf(Now());
    const QByteArray lockName = QFile::encodeName(fileNameOf(GetLockFileName()));
    SyncDeferredWrites();

    PendingFolder staging;
    QString oldData;
    UniqueFd backupsFd;
    UniqueFd dataFd;
    UniqueFd stagingFd;
    bool lockMoved = false;
    try {
        // 1. The snapshot's files, and the lock file, in a staging folder beside the snapshots.
        const UniqueFd snapshotFd(openFolder(snapshot.folder));
        backupsFd = openFolder(backups);
        dataFd = openFolder(data);
        staging.make(backups + RestorePrefix + stamp + QLatin1Char('-'));
        stagingFd = openFolder(staging.path());
        // The data folder keeps its mode whatever the staging folder was made with.
        struct stat dataInfo;
        if (::fstat(dataFd.get(), &dataInfo) == 0)
            ::fchmod(stagingFd.get(), dataInfo.st_mode & 07777);
        transferCollection(snapshotFd.get(), stagingFd.get());
        // The record lock is on the file, not its name: a second name in the
        // new folder keeps it holding. Without hard links the file itself moves.
        if (!hardLinksAllowed
            || ::linkat(dataFd.get(), lockName.constData(), stagingFd.get(), lockName.constData(), 0) != 0) {
            if (hardLinksAllowed && errno != ENOENT && !linksRefused(errno))
                failWithErrno();
            if (::renameat(dataFd.get(), lockName.constData(), stagingFd.get(), lockName.constData()) == 0)
                lockMoved = true;
            else if (errno != ENOENT)
                failWithErrno();
        }
        check(SyncFolder(stagingFd.get()));

        // 2. The swap, in one step where the file system can exchange two names.
        const QByteArray dataName = QFile::encodeName(data);
        const QByteArray stagingName = QFile::encodeName(staging.path());
        const int exchange = folderExchangeAllowed
            ? ExchangeNames(AT_FDCWD, stagingName.constData(), AT_FDCWD, dataName.constData())
            : EINVAL;
        if (exchange == 0) {
            oldData = staging.path();
        } else {
            if (exchange != EINVAL && exchange != ENOSYS && exchange != EOPNOTSUPP)
                throw SystemFailure {exchange};
            // Two renames; an interruption between them is finished at the next start.
            const QString old = backups + RestoreOldPrefix + staging.name().mid(RestorePrefix.size());
            const QByteArray oldName = QFile::encodeName(old);
            if (::rename(dataName.constData(), oldName.constData()) != 0)
                failWithErrno();
            if (::rename(stagingName.constData(), dataName.constData()) != 0) {
                const int error = errno;
                // Should the data folder not come back, the next start finishes the restore.
                if (::rename(oldName.constData(), dataName.constData()) != 0)
                    staging.keep();
                throw SystemFailure {error};
            }
            oldData = old;
        }
        staging.keep();
    } catch (const SystemFailure &failure) {
        if (lockMoved)
            ::renameat(stagingFd.get(), lockName.constData(), dataFd.get(), lockName.constData());
        throw AppError(Tr("Could not restore the backup \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(withoutSlash(snapshot.folder)), systemError(failure.error)));
    }

    // 3. The collection as it was becomes a snapshot. The restore is done
    // whatever happens here: a folder left hidden becomes a snapshot at the
    // next start.
    try {
        const UniqueFd appFd(openFolder(GetAppFolder()));
        check(SyncFolder(appFd.get()));
        check(SyncFolder(backupsFd.get()));
        finishSnapshot(backupsFd.get(), backups, fileNameOf(oldData), stamp);
        prune(backupsFd.get(), backups);
    } catch (const SystemFailure &) {
    } catch (const AppError &) { }
}

void TidyInterruptedSnapshots()
{
    const QString backups = GetBackupsFolder();
    if (!QFileInfo(backups).isDir())
        return;
    const QStringList hidden = QDir(backups).entryList(
        {QStringLiteral(".*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    try {
        const UniqueFd backupsFd(openFolder(backups));
        QStringList restores;
        for (const QString &name : hidden) {
            if (name.startsWith(PartialPrefix) || name.startsWith(PrunedPrefix))
                oldFolders().remove(backups + name);
            else if (name.startsWith(RestorePrefix))
                restores << name;
        }
        // A restore interrupted between its two renames left the data folder
        // without its files, the old ones beside the new: it is finished first.
        const QStringList found = restores;
        for (const QString &name : found) {
            if (!name.startsWith(RestoreOldPrefix))
                continue;
            const QString staging = RestorePrefix + name.mid(RestoreOldPrefix.size());
            if (!hasTable() && restores.contains(staging) && holdsTable(backups + staging + QLatin1Char('/'))) {
                moveIntoDataFolder(backups + staging + QLatin1Char('/'));
                restores.removeOne(staging);
                oldFolders().remove(backups + staging);
            }
        }
        for (const QString &name : std::as_const(restores)) {
            const QString prefix = name.startsWith(RestoreOldPrefix) ? RestoreOldPrefix : RestorePrefix;
            // The only copy of the collection as it was before a restore may be here.
            if (holdsTable(backups + name + QLatin1Char('/')))
                finishSnapshot(backupsFd.get(), backups, name, stampInName(name, prefix));
            else
                oldFolders().remove(backups + name);
        }
    } catch (const SystemFailure &failure) {
        throw AppError(Tr("Could not tidy the backups of the collection in \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(backups), systemError(failure.error)));
    }
}

void SetFileSystemForTesting(bool hardLinks, bool folderExchange)
{
    hardLinksAllowed = hardLinks;
    folderExchangeAllowed = folderExchange;
}
