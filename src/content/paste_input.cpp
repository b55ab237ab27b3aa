#include "paste_input.h"

#include "app_error.h"
#include "rtf_picture.h"
#include "translate.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

[[noreturn]] void failRead(const QString &fileName, const QString &reason)
{
    throw AppError(Tr("Could not read the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason));
}

// Closes the descriptor whatever way the read ends.
struct Descriptor
{
    int fd;
    ~Descriptor()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

QByteArray ReadPastedFile(const QString &fileName)
{
    // Non-blocking, so that a pipe put in a file's place cannot hold the
    // program up; the type is checked on what was opened.
    const Descriptor file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    if (file.fd < 0)
        failRead(fileName, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat info = {};
    if (::fstat(file.fd, &info) != 0)
        failRead(fileName, QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode))
        failRead(fileName, Tr("it is not a regular file"));
    if (info.st_size > MaxPasteBytes)
        failRead(fileName, Tr("it is larger than %1 MB").arg(MaxPasteBytes / (1024 * 1024)));
    QByteArray data(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype filled = 0;
    // A file that grows meanwhile is read up to the bound, and one byte more to tell.
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > MaxPasteBytes)
                failRead(fileName, Tr("it is larger than %1 MB").arg(MaxPasteBytes / (1024 * 1024)));
            data.resize(std::min<qsizetype>(MaxPasteBytes + 1, data.size() + 65536));
        }
        const ssize_t got = ::read(file.fd, data.data() + filled, size_t(data.size() - filled));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            failRead(fileName, QString::fromLocal8Bit(std::strerror(errno)));
        if (got == 0)
            break;
        filled += got;
    }
    data.truncate(filled);
    return data;
}

QByteArray DecodeDataUrl(QStringView url)
{
    if (!url.startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
        return {};
    const qsizetype comma = url.indexOf(u',');
    if (comma < 0)
        return {};
    const QStringView header = url.sliced(5, comma - 5).trimmed();
    const QStringView payload = url.sliced(comma + 1);
    if (header.endsWith(QLatin1String(";base64"), Qt::CaseInsensitive)) {
        // Line breaks and spaces inside the payload are skipped, as browsers skip them.
        return QByteArray::fromBase64(payload.toLatin1());
    }
    return QByteArray::fromPercentEncoding(payload.toUtf8());
}

bool IsBitmapPicture(const QByteArray &data)
{
    const PictureKind kind = SniffPicture(data);
    if (kind != PictureKind::Png && kind != PictureKind::Jpeg && kind != PictureKind::Gif && kind != PictureKind::Bmp)
        return false;
    QByteArray copy = data;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    const QSize size = QImageReader(&buffer).size();
    return size.isValid() && !size.isEmpty();
}
