#include "file_io.h"

#include "app_error.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

void ReplaceFile(const QString &fileName, const QByteArray &data, const QString &backupName, Durability durability)
{
    const bool sync = durability == Durability::Synced;
    const QByteArray target = QFile::encodeName(fileName);
    QByteArray temp = target + ".new-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0)
        failWrite(fileName, errno);

    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);

    if (!writeAll(fd, data.constData(), data.size()) || (sync && ::fsync(fd) != 0)) {
        const int error = errno;
        ::close(fd);
        ::unlink(temp.constData());
        failWrite(fileName, error);
    }
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        failWrite(fileName, error);
    }

    if (!backupName.isEmpty()) {
        const QByteArray backup = QFile::encodeName(backupName);
        ::unlink(backup.constData());
        // A hard link keeps the old file under its own name until the rename
        // below; file systems without links fall back to a rename.
        if (::link(target.constData(), backup.constData()) != 0 && errno != ENOENT)
            ::rename(target.constData(), backup.constData());
    }

    if (::rename(temp.constData(), target.constData()) != 0) {
        const int error = errno;
        ::unlink(temp.constData());
        failWrite(fileName, error);
    }
    const QString folder = QFileInfo(fileName).absolutePath();
    if (sync)
        syncFolder(folder);
    else
        deferredFolders().insert(folder);
}

QByteArray ReadWholeFile(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw AppError(Tr("Could not read the file \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw AppError(Tr("Could not read the file \"%1\": %2.")
                           .arg(QDir::toNativeSeparators(fileName), file.errorString()));
    return data;
}
