#include "file_io.h"

#include "app_error.h"
#include "background_work.h"
#include "huge_pages.h"
#include "posix_files.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes files nobody needs any more in the background, so that the
// caller does not wait for their blocks to be freed. One removal at a time;
// the program waits a bounded time for the last. A name left behind is
// replaced, and so freed, at the next save, or tidied at the next start.
class StaleFileRemover
{
public:
    void remove(const QByteArray &name)
    {
        const std::lock_guard lock(m_mutex);
        m_job.waitAlways();
        m_job = StartBackgroundWork([name](std::stop_token) { ::unlink(name.constData()); });
    }

private:
    std::mutex m_mutex;
    BackgroundJob m_job;
};

StaleFileRemover &staleFiles()
{
    static StaleFileRemover remover;
    return remover;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

FileStamp stampOf(const struct stat &info)
{
    return {true, quint64(info.st_dev), quint64(info.st_ino), qint64(info.st_size),
            qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec};
}

bool writeAll(int fd, const char *data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size_t(size));
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += written;
        size -= written;
    }
    return true;
}

mode_t sharedFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

[[noreturn]] void failRead(const QString &fileName, const QString &reason)
{
    throw AppError(Tr("Could not read the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason));
}

QSet<QString> &deferredFolders()
{
    static QSet<QString> folders;
    return folders;
}

} // namespace

void FailWrite(const QString &fileName, int error)
{
    throw AppError(
        Tr("Could not write the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), systemError(error)));
}

void SyncDeferredWrites()
{
    // A folder whose sync failed stays on the list, so the next save tries again.
    const QSet<QString> folders = deferredFolders();
    for (const QString &folder : folders) {
        if (const int error = SyncFolder(folder, SyncScope::FileSystem))
            FailWrite(folder, error);
        deferredFolders().remove(folder);
    }
}

FileReplacer::FileReplacer(const QString &fileName, const QString &backupName, Durability durability, FileAccess access)
    : m_fileName(fileName), m_backupName(backupName), m_durability(durability)
{
    m_temp = QFile::encodeName(fileName) + ".new-XXXXXX";
    // mkstemp makes the file 0600, the mode every file of the collection has.
    m_fd.reset(::mkstemp(m_temp.data()));
    if (!m_fd)
        FailWrite(fileName, errno);
    if (access == FileAccess::Shared)
        ::fchmod(m_fd.get(), sharedFileMode());
}

FileReplacer::~FileReplacer()
{
    // Not committed: the old file stays, the new one goes.
    m_fd.reset();
    if (!m_committed)
        ::unlink(m_temp.constData());
}

void FileReplacer::write(const char *data, size_t size)
{
    if (!writeAll(m_fd.get(), data, qint64(size)))
        FailWrite(m_fileName, errno);
    // Let the disk take each piece while the next one is made, so that the
    // sync at the end has little left to wait for.
    if (m_durability == Durability::Synced && size >= 65536)
        ::sync_file_range(m_fd.get(), m_written, size, SYNC_FILE_RANGE_WRITE);
    m_written += size;
}

void FileReplacer::commit()
{
    const bool sync = m_durability == Durability::Synced;
    if (sync && ::fsync(m_fd.get()) != 0)
        FailWrite(m_fileName, errno);
    // What the file will look like in place: the owner of a table compares it
    // with the disk before the next save.
    m_stamp = StampOfDescriptor(m_fd.get());
    if (const int error = m_fd.close())
        FailWrite(m_fileName, error);

    const QByteArray target = QFile::encodeName(m_fileName);
    QByteArray stale;
    struct stat targetInfo;
    // Without a file to replace, the backup may be the last copy there is: it stays.
    if (!m_backupName.isEmpty() && ::lstat(target.constData(), &targetInfo) == 0) {
        const QByteArray backup = QFile::encodeName(m_backupName);
        // The previous backup steps aside, under a hidden name, and is
        // removed once the new files are in place: freeing a large file's
        // blocks takes about as long as writing it.
        const QFileInfo backupInfo(m_backupName);
        stale = QFile::encodeName(backupInfo.path() + QStringLiteral("/.") + backupInfo.fileName()
                                  + QStringLiteral(".old"));
        if (::rename(backup.constData(), stale.constData()) != 0) {
            stale.clear();
            ::unlink(backup.constData());
        }
        // A hard link keeps the old file under its own name until the rename
        // below; file systems without links fall back to a rename.
        if (::link(target.constData(), backup.constData()) != 0 && errno != ENOENT)
            ::rename(target.constData(), backup.constData());
    }
    if (::rename(m_temp.constData(), target.constData()) != 0)
        FailWrite(m_fileName, errno);
    m_committed = true;
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (!sync)
        deferredFolders().insert(folder);
    else if (const int error = SyncFolder(folder))
        FailWrite(m_fileName, error);
    if (!stale.isEmpty())
        staleFiles().remove(stale);
}

FileStamp StampOfDescriptor(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 ? stampOf(info) : FileStamp();
}

FileStamp StampOfFile(const QString &fileName)
{
    struct stat info;
    return ::stat(QFile::encodeName(fileName).constData(), &info) == 0 ? stampOf(info) : FileStamp();
}

void WriteNewFile(const QString &fileName, const QByteArray &data, FileAccess access)
{
    const QByteArray name = QFile::encodeName(fileName);
    // The umask applies to a shared file as to any other program's.
    UniqueFd fd(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                       access == FileAccess::Private ? PrivateFileMode : 0666));
    if (!fd) {
        if (errno == EEXIST) {
            ReplaceFile(fileName, data, QString(), Durability::Deferred, access);
            return;
        }
        FailWrite(fileName, errno);
    }
    const bool written = writeAll(fd.get(), data.constData(), data.size());
    const int error = errno;
    const int closed = fd.close();
    if (closed != 0 || !written) {
        ::unlink(name.constData());
        FailWrite(fileName, written ? closed : error);
    }
    deferredFolders().insert(QFileInfo(fileName).absolutePath());
}

void ReplaceFile(const QString &fileName, const QByteArray &data, const QString &backupName, Durability durability,
                 FileAccess access)
{
    FileReplacer file(fileName, backupName, durability, access);
    file.write(data.constData(), size_t(data.size()));
    file.commit();
}

int OpenRegularFile(const QString &fileName, Links links)
{
    const int flags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | (links == Links::Refuse ? O_NOFOLLOW : 0);
    UniqueFd fd(::open(QFile::encodeName(fileName).constData(), flags));
    if (!fd)
        failRead(fileName, errno == ELOOP && links == Links::Refuse ? Tr("it is a symbolic link") : systemError(errno));
    struct stat info = {};
    const int error = ::fstat(fd.get(), &info) == 0 ? 0 : errno;
    if (error == 0 && S_ISREG(info.st_mode))
        return fd.release();
    failRead(fileName,
             error                       ? systemError(error)
                 : S_ISDIR(info.st_mode) ? Tr("it is a folder")
                                         : Tr("it is not a regular file"));
}

QByteArray ReadWholeFile(const QString &fileName, Links links)
{
    QFile file;
    file.open(OpenRegularFile(fileName, links), QIODevice::ReadOnly, QFileDevice::AutoCloseHandle);
    // Read straight into a block of the file's size; a file that grows
    // meanwhile is read to its end all the same.
    const qint64 expected = file.size();
    QByteArray data(expected > 0 && expected < (qint64(1) << 40) ? qsizetype(expected) : 0, Qt::Uninitialized);
    AdviseHugePages(data.data(), size_t(data.size()));
    qsizetype filled = 0;
    while (filled < data.size()) {
        const qint64 got = file.read(data.data() + filled, data.size() - filled);
        if (got <= 0)
            break;
        filled += qsizetype(got);
    }
    data.truncate(filled);
    if (file.error() == QFileDevice::NoError && filled == data.size())
        data += file.readAll();
    if (file.error() != QFileDevice::NoError)
        failRead(fileName, file.errorString());
    return data;
}
