#include "single_instance.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

SingleInstanceGuard::SingleInstanceGuard(const QString &folder, const QString &collectionKey)
    : m_fileName((folder.isEmpty() ? defaultFolder() : folder)
                 + (collectionKey.isEmpty() ? QStringLiteral("/Ravelstock.1.Mutex")
                                            : QStringLiteral("/Ravelstock.1.%1.Mutex").arg(collectionKey)))
{ }

QString SingleInstanceGuard::defaultFolder()
{
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(QFile::decodeName(runtime)).exists())
        return QFile::decodeName(runtime);
    // A folder only this user can enter, so nobody else can hold our lock.
    const QString folder = QDir::tempPath() + QStringLiteral("/ravelstock-%1").arg(::getuid());
    const QByteArray path = QFile::encodeName(folder);
    ::mkdir(path.constData(), 0700);
    struct stat info;
    if (::lstat(path.constData(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid())
        return folder;
    return QDir::homePath();
}

bool SingleInstanceGuard::tryAcquire()
{
    if (m_fd)
        return true;
    UniqueFd fd(::open(QFile::encodeName(m_fileName).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!fd)
        return true; // without a lock file there is no way to tell; do not stop the user
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0)
        return errno != EWOULDBLOCK;
    m_fd = std::move(fd);
    return true;
}
