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
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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

// The bytes of a regular file of at most MaxPasteBytes, or the reason why
// not. With picturesOnly, a file whose first bytes are no bitmap's is read
// no further.
std::optional<QByteArray> readFile(const QString &fileName, bool picturesOnly, QString &reason)
{
    // Non-blocking, so that a pipe put in a file's place cannot hold the
    // program up; the type is checked on what was opened.
    const Descriptor file{::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info = {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0) {
        reason = QString::fromLocal8Bit(std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISREG(info.st_mode)) {
        reason = Tr("it is not a regular file");
        return std::nullopt;
    }
    const QString tooLarge = Tr("it is larger than %1 MB").arg(MaxPasteBytes / (1024 * 1024));
    if (info.st_size > MaxPasteBytes) {
        reason = tooLarge;
        return std::nullopt;
    }
    // Enough for every kind of picture to show what it is.
    constexpr qsizetype HeadBytes = 64;
    QByteArray data(std::max<qsizetype>(qsizetype(info.st_size), HeadBytes), Qt::Uninitialized);
    qsizetype filled = 0;
    bool headChecked = !picturesOnly;
    // A file that grows meanwhile is read up to the bound, and one byte more to tell.
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > MaxPasteBytes) {
                reason = tooLarge;
                return std::nullopt;
            }
            data.resize(std::min<qsizetype>(MaxPasteBytes + 1, data.size() + 65536));
        }
        const qsizetype want = headChecked ? data.size() - filled : std::min(data.size(), HeadBytes) - filled;
        const ssize_t got = ::read(file.fd, data.data() + filled, size_t(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            reason = QString::fromLocal8Bit(std::strerror(errno));
            return std::nullopt;
        }
        filled += got;
        if (!headChecked && (got == 0 || filled >= HeadBytes)) {
            const PictureKind kind = SniffPicture(data.first(filled));
            if (kind != PictureKind::Png && kind != PictureKind::Jpeg && kind != PictureKind::Gif
                && kind != PictureKind::Bmp) {
                reason = Tr("it is not a picture");
                return std::nullopt;
            }
            headChecked = true;
            continue;
        }
        if (got == 0)
            break;
    }
    data.truncate(filled);
    return data;
}

} // namespace

QByteArray ReadPastedFile(const QString &fileName)
{
    QString reason;
    std::optional<QByteArray> data = readFile(fileName, false, reason);
    if (!data)
        throw AppError(Tr("Could not read the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason));
    return *data;
}

QByteArray ReadPastedPictureFile(const QString &fileName)
{
    QString reason;
    return readFile(fileName, true, reason).value_or(QByteArray());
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
