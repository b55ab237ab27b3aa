#include "file_io.h"

#include "app_error.h"
#include "huge_pages.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Removes files nobody needs any more on a thread of its own, so that the
// caller does not wait for their blocks to be freed. One removal at a time;
// the last is finished before the program ends. A name left behind by a
// crash is replaced, and so freed, at the next save.
class StaleFileRemover
{
public:
    ~StaleFileRemover()
    {
        if (m_thread.joinable())
            m_thread.join();
    }
    void remove(const QByteArray &name)
    {
        const std::lock_guard lock(m_mutex);
        if (m_thread.joinable())
            m_thread.join();
        m_thread = std::thread([name] { ::unlink(name.constData()); });
    }

private:
    std::mutex m_mutex;
    std::thread m_thread;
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

[[noreturn]] void failWrite(const QString &fileName, int error)
{
    throw AppError(Tr("Could not write the file \"%1\": %2.")
                       .arg(QDir::toNativeSeparators(fileName), systemError(error)));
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

void syncFolder(const QString &folder)
{
    const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QSet<QString> &deferredFolders()
{
    static QSet<QString> folders;
    return folders;
}

} // namespace

void SyncDeferredWrites()
{
    for (const QString &folder : std::as_const(deferredFolders())) {
        const int fd = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd >= 0) {
            ::syncfs(fd);
            ::close(fd);
        }
    }
    deferredFolders().clear();
}

FileReplacer::FileReplacer(const QString &fileName, const QString &backupName, Durability durability)
    : m_fileName(fileName), m_backupName(backupName), m_durability(durability)
{
    m_temp = QFile::encodeName(fileName) + ".new-XXXXXX";
    m_fd = ::mkstemp(m_temp.data());
    if (m_fd < 0)
        failWrite(fileName, errno);
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(m_fd, 0666 & ~mask);
}

FileReplacer::~FileReplacer()
{
    // Not committed: the old file stays, the new one goes.
    if (m_fd >= 0)
        ::close(m_fd);
    if (!m_committed)
        ::unlink(m_temp.constData());
}

void FileReplacer::write(const char *data, size_t size)
{
    if (!writeAll(m_fd, data, qint64(size)))
        failWrite(m_fileName, errno);
    // Let the disk take each piece while the next one is made, so that the
    // sync at the end has little left to wait for.
    if (m_durability == Durability::Synced && size >= 65536)
        ::sync_file_range(m_fd, m_written, size, SYNC_FILE_RANGE_WRITE);
    m_written += size;
}

void FileReplacer::commit()
{
    const bool sync = m_durability == Durability::Synced;
    if (sync && ::fsync(m_fd) != 0)
        failWrite(m_fileName, errno);
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0)
        failWrite(m_fileName, errno);

    const QByteArray target = QFile::encodeName(m_fileName);
    QByteArray stale;
    if (!m_backupName.isEmpty()) {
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
        failWrite(m_fileName, errno);
    m_committed = true;
    const QString folder = QFileInfo(m_fileName).absolutePath();
    if (sync)
        syncFolder(folder);
    else
        deferredFolders().insert(folder);
    if (!stale.isEmpty())
        staleFiles().remove(stale);
}

void WriteNewFile(const QString &fileName, const QByteArray &data)
{
    const QByteArray name = QFile::encodeName(fileName);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (errno == EEXIST) {
            ReplaceFile(fileName, data, QString(), Durability::Deferred);
            return;
        }
        failWrite(fileName, errno);
    }
    const bool written = writeAll(fd, data.constData(), data.size());
    const int error = errno;
    if (::close(fd) != 0 || !written) {
        ::unlink(name.constData());
        failWrite(fileName, written ? errno : error);
    }
    deferredFolders().insert(QFileInfo(fileName).absolutePath());
}

void ReplaceFile(const QString &fileName, const QByteArray &data, const QString &backupName, Durability durability)
{
    FileReplacer file(fileName, backupName, durability);
    file.write(data.constData(), size_t(data.size()));
    file.commit();
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(Tr("Could not read the file \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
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
        throw AppError(Tr("Could not read the file \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return data;
}
