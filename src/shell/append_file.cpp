#include "append_file.h"

#include "app_error.h"
#include "file_io.h"
#include "translate.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

AppendFile::AppendFile(QString fileName) : m_fileName(std::move(fileName))
{ }

AppendFile::~AppendFile()
{
    close();
}

void AppendFile::close()
{
    m_fd.reset();
}

void AppendFile::adopt(const QString &fileName)
{
    close();
    m_fileName = fileName;
    m_damaged = false;
    m_stamp = StampOfFile(fileName);
    m_size = m_stamp.size;
}

void AppendFile::open()
{
    if (m_fd)
        return;
    // Not through a link, and never waiting for a pipe's reader.
    m_fd.reset(
        ::open(QFile::encodeName(m_fileName).constData(), O_WRONLY | O_APPEND | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
    if (!m_fd)
        FailWrite(m_fileName, errno);
    struct stat info = {};
    if (::fstat(m_fd.get(), &info) != 0) {
        const int error = errno;
        close();
        FailWrite(m_fileName, error);
    }
    if (!S_ISREG(info.st_mode)) {
        close();
        throw AppError(
            Tr("Could not write the file \"%1\": it is not a regular file.").arg(QDir::toNativeSeparators(m_fileName)));
    }
}

void AppendFile::append(const QByteArray &start, const QByteArray &data)
{
    // An empty file has not even its start: it is made anew.
    if (!m_stamp.exists || m_size == 0) {
        replace(start + data);
        return;
    }
    open();
    const char *p = data.constData();
    qint64 left = data.size();
    int error = 0;
    while (left > 0 && error == 0) {
        const ssize_t written = ::write(m_fd.get(), p, size_t(left));
        if (written >= 0) {
            p += written;
            left -= written;
        } else if (errno != EINTR) {
            error = errno;
        }
    }
    if (error == 0 && ::fdatasync(m_fd.get()) != 0)
        error = errno;
    if (error != 0) {
        // Whatever reached the file is taken off again: an append is all or nothing.
        if (::ftruncate(m_fd.get(), m_size) != 0 || ::fdatasync(m_fd.get()) != 0)
            m_damaged = true;
        m_stamp = StampOfDescriptor(m_fd.get());
        FailWrite(m_fileName, error);
    }
    m_size += data.size();
    m_stamp = StampOfDescriptor(m_fd.get());
}

void AppendFile::replace(const QByteArray &data)
{
    close();
    FileReplacer file(m_fileName);
    file.write(data.constData(), size_t(data.size()));
    file.commit();
    m_size = data.size();
    m_damaged = false;
    m_stamp = file.stamp();
}

void AppendFile::truncate(qint64 length)
{
    open();
    if (::ftruncate(m_fd.get(), length) != 0 || ::fdatasync(m_fd.get()) != 0) {
        m_damaged = true;
        FailWrite(m_fileName, errno);
    }
    m_size = length;
    m_stamp = StampOfDescriptor(m_fd.get());
}

bool AppendFile::remove()
{
    close();
    if (::unlink(QFile::encodeName(m_fileName).constData()) != 0 && errno != ENOENT)
        return false;
    m_size = 0;
    m_damaged = false;
    m_stamp = FileStamp();
    return true;
}
