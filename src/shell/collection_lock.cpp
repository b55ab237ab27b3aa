#include "collection_lock.h"

#include "app_error.h"
#include "collection_state.h"
#include "file_io.h"
#include "message_boxes.h"
#include "translate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSysInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isReadOnlyError(int error)
{
    return error == EROFS || error == EACCES || error == EPERM;
}

// An exclusive lock on the whole file; true when taken, errno set otherwise.
bool lockWhole(int fd)
{
    struct flock lock = {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
#ifdef F_OFD_SETLK
    // Held by the open file, not the process: a second open in this process conflicts too.
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
        return true;
    if (errno != EINVAL)
        return false;
#endif
    return ::fcntl(fd, F_SETLK, &lock) == 0;
}

CollectionLock::Holder readHolder(int fd)
{
    CollectionLock::Holder holder;
    char buffer[1024];
    const ssize_t got = ::pread(fd, buffer, sizeof buffer, 0);
    if (got <= 0)
        return holder;
    const QStringList lines = QString::fromUtf8(buffer, qsizetype(got)).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString key = line.left(eq);
        const QString value = line.mid(eq + 1).left(255);
        if (key == QLatin1String("host"))
            holder.host = value;
        else if (key == QLatin1String("pid"))
            holder.pid = value.toLongLong();
        else if (key == QLatin1String("since"))
            holder.since = QDateTime::fromString(value, Qt::ISODate);
    }
    return holder;
}

} // namespace

CollectionLock::~CollectionLock()
{
    release();
}

void CollectionLock::release()
{
    m_fd.reset();
}

CollectionLock::Result CollectionLock::acquire(const QString &fileName)
{
    release();
    m_holder = {};
    // A folder that cannot be written is read-only, whatever its lock file allows.
    if (::access(QFile::encodeName(QFileInfo(fileName).absolutePath()).constData(), W_OK | X_OK) != 0)
        return Result::ReadOnly;
    UniqueFd fd(::open(QFile::encodeName(fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK,
                       PrivateFileMode));
    // Without a lock file there is no telling who else writes; go on as the only writer.
    if (!fd && errno != ELOOP)
        return isReadOnlyError(errno) ? Result::ReadOnly : Result::Locked;
    // A pipe, a device or a link in its place would hold the start up or lock something else.
    struct stat info;
    if (!fd || ::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        throw AppError(Tr("The collection's lock file \"%1\" is not a regular file. Remove it, then start "
                          "Ravelstock again.")
                           .arg(QDir::toNativeSeparators(fileName)));
    }
    if (!lockWhole(fd.get())) {
        const int error = errno;
        if (error == EAGAIN || error == EACCES) {
            m_holder = readHolder(fd.get());
            return Result::HeldElsewhere;
        }
        // ENOLCK: a file system without locks; go on as the only writer it can see.
    }
    m_fd = std::move(fd);
    m_holder = {QSysInfo::machineHostName(), qint64(::getpid()), QDateTime::currentDateTime()};
    const QByteArray text = "host=" + m_holder.host.toUtf8() + "\npid=" + QByteArray::number(m_holder.pid)
        + "\nsince=" + m_holder.since.toString(Qt::ISODate).toUtf8() + '\n';
    // Only a note for the next copy: a failure to write it changes nothing.
    if (::ftruncate(m_fd.get(), 0) == 0) {
        [[maybe_unused]] const ssize_t written = ::pwrite(m_fd.get(), text.constData(), size_t(text.size()), 0);
    }
    return Result::Locked;
}

QString DescribeLockHolder(const CollectionLock::Holder &holder)
{
    const QString host = holder.host.isEmpty() ? Tr("another computer") : holder.host;
    const QString since =
        holder.since.isValid() ? QLocale::system().toString(holder.since, QLocale::ShortFormat) : Tr("an unknown time");
    return Tr("This collection is open in Ravelstock on %1 (process %2) since %3.")
        .arg(host, QString::number(holder.pid), since);
}

bool OpenCollection(CollectionLock &lock, const QString &lockFileName)
{
    switch (lock.acquire(lockFileName)) {
    case CollectionLock::Result::Locked:
        SetCollectionReadOnly(false);
        return true;
    case CollectionLock::Result::ReadOnly:
        // The window says so in its bar; nothing to ask.
        SetCollectionReadOnly(true);
        return true;
    case CollectionLock::Result::HeldElsewhere:
        break;
    }
    const int choice =
        AskChoice(Tr("Collection In Use"), DescribeLockHolder(lock.holder()), {Tr("Open Read-Only"), Tr("Quit")});
    if (choice != 0)
        return false;
    SetCollectionReadOnly(true);
    return true;
}
