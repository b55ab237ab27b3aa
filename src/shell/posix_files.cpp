#include "posix_files.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

// Through the system call: C libraries before glibc 2.28 have no wrapper.
int renameAt2(int fromFd, const char *from, int toFd, const char *to, unsigned flags)
{
    return ::syscall(SYS_renameat2, fromFd, from, toFd, to, flags) == 0 ? 0 : errno;
}

// Kernels and file systems that cannot copy in place get the data through a buffer.
int copyThroughBuffer(int in, int out)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(in, buffer, sizeof buffer);
        if (got == 0)
            return 0;
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return errno;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t written = ::write(out, buffer + done, size_t(got - done));
            if (written >= 0)
                done += written;
            else if (errno != EINTR)
                return errno;
        }
    }
}

int copyData(int in, int out)
{
    bool started = false;
    for (;;) {
        const ssize_t copied = ::copy_file_range(in, nullptr, out, nullptr, size_t(1) << 30, 0);
        if (copied > 0) {
            started = true;
            continue;
        }
        if (copied == 0)
            return 0;
        if (errno == EINTR)
            continue;
        const int error = errno;
        if (!started && (error == EXDEV || error == ENOSYS || error == EINVAL || error == EOPNOTSUPP))
            return copyThroughBuffer(in, out);
        return error;
    }
}

} // namespace

UniqueFd OpenFolder(const QString &folder)
{
    return UniqueFd(::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

int SyncFolder(int folderFd, SyncScope scope)
{
    const int result = scope == SyncScope::FileSystem ? ::syncfs(folderFd) : ::fsync(folderFd);
    const int error = result == 0 ? 0 : errno;
    return error == EINVAL || error == EROFS ? 0 : error;
}

int SyncFolder(const QString &folder, SyncScope scope)
{
    const UniqueFd fd = OpenFolder(folder);
    if (!fd)
        return errno == ENOENT ? 0 : errno;
    return SyncFolder(fd.get(), scope);
}

int RenameNoReplace(int fromFd, const char *from, int toFd, const char *to)
{
    const int error = renameAt2(fromFd, from, toFd, to, RENAME_NOREPLACE);
    if (error != EINVAL && error != ENOSYS)
        return error;
    // Without the flag: a check, then a plain rename.
    struct stat info;
    if (::fstatat(toFd, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromFd, from, toFd, to) == 0 ? 0 : errno;
}

int ExchangeNames(int fromFd, const char *from, int toFd, const char *to)
{
    return renameAt2(fromFd, from, toFd, to, RENAME_EXCHANGE);
}

void RemoveTreeAt(int parentFd, const char *name, std::stop_token stop)
{
    UniqueFd fd(::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (fd) {
        FolderListing listing(std::move(fd));
        while (const dirent *entry = listing.next()) {
            if (stop.stop_requested())
                break;
            if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0)
                continue;
            if (entry->d_type == DT_DIR)
                RemoveTreeAt(listing.fd(), entry->d_name, stop);
            else if (::unlinkat(listing.fd(), entry->d_name, 0) != 0 && errno == EISDIR)
                RemoveTreeAt(listing.fd(), entry->d_name, stop);
        }
    }
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

int CopyFileSynced(int fromFd, int toFd, const char *name)
{
    // Non-blocking: a pipe put in the file's place since the listing cannot hold the copy up.
    const UniqueFd in(::openat(fromFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!in)
        return errno == ENOENT || errno == ELOOP ? 0 : errno;
    // A copy has the mode of what it copies, as a hard link would.
    struct stat info;
    if (::fstat(in.get(), &info) != 0)
        return errno;
    if (!S_ISREG(info.st_mode))
        return 0;
    UniqueFd out(::openat(toFd, name, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, info.st_mode & 0777));
    if (!out)
        return errno;
    int error = copyData(in.get(), out.get());
    if (error == 0 && ::fsync(out.get()) != 0)
        error = errno;
    if (const int closed = out.close(); error == 0)
        error = closed;
    if (error != 0)
        ::unlinkat(toFd, name, 0);
    return error;
}

FolderListing::FolderListing(UniqueFd folder)
{
    if (!folder) {
        m_error = errno != 0 ? errno : EBADF;
        return;
    }
    m_dir = ::fdopendir(folder.get());
    if (m_dir)
        folder.release();
    else
        m_error = errno;
}

FolderListing FolderListing::of(int folderFd)
{
    return FolderListing(UniqueFd(::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)));
}

FolderListing::~FolderListing()
{
    if (m_dir)
        ::closedir(m_dir);
}

int FolderListing::fd() const
{
    return m_dir ? ::dirfd(m_dir) : -1;
}

const dirent *FolderListing::next()
{
    if (!m_dir)
        return nullptr;
    errno = 0;
    const dirent *entry = ::readdir(m_dir);
    if (!entry)
        m_error = errno;
    return entry;
}
