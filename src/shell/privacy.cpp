#include "privacy.h"

#include "paths.h"

#include <QFile>

#include <ftw.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// nftw takes no context: one walk at a time, on the thread that starts the program.
qsizetype changed = 0;

int makeEntryPrivate(const char *path, const struct stat *info, int type, FTW *)
{
    if (info->st_uid != ::geteuid())
        return FTW_CONTINUE;
    mode_t mode;
    if (type == FTW_D || type == FTW_DP)
        mode = PrivateFolderMode;
    else if (type == FTW_F && S_ISREG(info->st_mode))
        mode = PrivateFileMode;
    else
        return FTW_CONTINUE;
    if ((info->st_mode & 07777) != mode && ::chmod(path, mode) == 0)
        ++changed;
    return FTW_CONTINUE;
}

} // namespace

bool IsOpenToOthers(const QString &folder)
{
    struct stat info;
    return ::stat(QFile::encodeName(folder).constData(), &info) == 0 && (info.st_mode & 077) != 0;
}

qsizetype MakePrivate(const QString &folder)
{
    changed = 0;
    QByteArray path = QFile::encodeName(folder);
    while (path.size() > 1 && path.endsWith('/'))
        path.chop(1);
    ::nftw(path.constData(), makeEntryPrivate, 32, FTW_PHYS | FTW_MOUNT | FTW_ACTIONRETVAL);
    return changed;
}
