#include "paste_input.h"

#include "app_error.h"
#include "file_io.h"
#include "rtf_picture.h"
#include "translate.h"
#include "unique_fd.h"

#include <QBuffer>
#include <QDir>
#include <QImageReader>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The bytes of a regular file of at most MaxPasteBytes, or, in `failure`,
// the message saying why not. With picturesOnly, a file whose first bytes
// are no bitmap's is read no further.
std::optional<QByteArray> readFile(const QString &fileName, bool picturesOnly, QString &failure)
{
    const auto fail = [&fileName, &failure](const QString &reason) {
        failure = Tr("Could not read the file \"%1\": %2.").arg(QDir::toNativeSeparators(fileName), reason);
        return std::nullopt;
    };
    // Without waiting on a pipe put in a file's place, as every file the program reads.
    UniqueFd file;
    try {
        file.reset(OpenRegularFile(fileName, Links::Follow));
    } catch (const AppError &e) {
        failure = e.message();
        return std::nullopt;
    }
    struct stat info = {};
    if (::fstat(file.get(), &info) != 0)
        return fail(QString::fromLocal8Bit(std::strerror(errno)));
    const QString tooLarge = Tr("it is larger than %1 MB").arg(MaxPasteBytes / (1024 * 1024));
    if (info.st_size > MaxPasteBytes)
        return fail(tooLarge);
    // Enough for every kind of picture to show what it is.
    constexpr qsizetype HeadBytes = 64;
    QByteArray data(std::max<qsizetype>(qsizetype(info.st_size), HeadBytes), Qt::Uninitialized);
    qsizetype filled = 0;
    bool headChecked = !picturesOnly;
    // A file that grows meanwhile is read up to the bound, and one byte more to tell.
    for (;;) {
        if (filled == data.size()) {
            if (data.size() > MaxPasteBytes)
                return fail(tooLarge);
            data.resize(std::min<qsizetype>(MaxPasteBytes + 1, data.size() + 65536));
        }
        const qsizetype want = headChecked ? data.size() - filled : std::min(data.size(), HeadBytes) - filled;
        const ssize_t got = ::read(file.get(), data.data() + filled, size_t(want));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return fail(QString::fromLocal8Bit(std::strerror(errno)));
        filled += got;
        if (!headChecked && (got == 0 || filled >= HeadBytes)) {
            const PictureKind kind = SniffPicture(data.first(filled));
            if (kind != PictureKind::Png && kind != PictureKind::Jpeg && kind != PictureKind::Gif
                && kind != PictureKind::Bmp) {
                return fail(Tr("it is not a picture"));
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
    QString failure;
    std::optional<QByteArray> data = readFile(fileName, false, failure);
    if (!data)
        throw AppError(failure);
    return *data;
}

QByteArray ReadPastedPictureFile(const QString &fileName)
{
    QString failure;
    return readFile(fileName, true, failure).value_or(QByteArray());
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
