// ravelstock-metafile draws the EMF and WMF pictures of notes for the program.
// The libraries that read them are old C code fed with bytes from anywhere,
// so they run here, in a process of their own with little memory, a few
// seconds of processor time per picture and nothing to write to; whatever
// they do, the program sees an answer, garbage, or a closed pipe.
//
// Served over standard input and output (metafile_protocol.h), one picture
// after another until the input closes. `ravelstock-metafile --svg WxH`
// turns one metafile on standard input into SVG on standard output instead.

#include "metafile_draw.h"
#include "metafile_protocol.h"

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define HELPER_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HELPER_UNDER_ASAN 1
#endif
#endif

namespace {

using namespace MetafileProtocol;

constexpr rlim_t PictureCpuSeconds = 4;
constexpr rlim_t LifetimeCpuSeconds = 3600;
constexpr rlim_t AddressSpaceHeadroom = rlim_t(512) << 20;

// All the bytes, one read or write at a time: false when the other end is gone.
template <typename Chunk>
bool transferFull(size_t length, Chunk chunk)
{
    size_t done = 0;
    while (done < length) {
        const ssize_t n = chunk(done, length - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

bool readFull(int fd, void *buffer, size_t length)
{
    auto *p = static_cast<char *>(buffer);
    return transferFull(length, [&](size_t at, size_t left) { return read(fd, p + at, left); });
}

bool writeFull(int fd, const void *buffer, size_t length)
{
    const auto *p = static_cast<const char *>(buffer);
    return transferFull(length, [&](size_t at, size_t left) { return write(fd, p + at, left); });
}

// No core files and a bound on processor time even before the first picture.
void limitProcess()
{
    const rlimit none = {0, 0};
    setrlimit(RLIMIT_CORE, &none);
    const rlimit cpu = {PictureCpuSeconds, LifetimeCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
}

// Serving the program, nothing is written to a file (by hand, the SVG may go to one).
void forbidFileWrites()
{
    const rlimit none = {0, 0};
    std::signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &none);
}

// The processor time limit counts from the start of the process, so each
// picture moves it to what has been used plus its own share.
void allowCpuForOnePicture()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    const rlim_t used = rlim_t(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) + 1;
    const rlimit cpu = {std::min(used + PictureCpuSeconds, LifetimeCpuSeconds), LifetimeCpuSeconds};
    setrlimit(RLIMIT_CPU, &cpu);
}

// What Qt and the fonts take at the start is not known in advance; a picture
// may take 512 MB more than that. AddressSanitizer reserves terabytes, so its
// builds go without.
void limitAddressSpace()
{
#ifndef HELPER_UNDER_ASAN
    rlim_t used = 0;
    if (FILE *status = std::fopen("/proc/self/status", "r")) {
        char line[256];
        unsigned long kilobytes = 0;
        while (std::fgets(line, sizeof line, status))
            if (std::sscanf(line, "VmSize: %lu kB", &kilobytes) == 1)
                used = rlim_t(kilobytes) * 1024;
        std::fclose(status);
    }
    const rlimit memory = {used + AddressSpaceHeadroom, used + AddressSpaceHeadroom};
    setrlimit(RLIMIT_AS, &memory);
#endif
}

// Library messages must not mix with the answers: the channel moves to
// descriptors of its own and standard output points nowhere.
bool takeChannel(int &in, int &out)
{
    in = fcntl(0, F_DUPFD_CLOEXEC, 3);
    out = fcntl(1, F_DUPFD_CLOEXEC, 3);
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (in < 0 || out < 0 || null < 0)
        return false;
    dup2(null, 0);
    dup2(null, 1);
    close(null);
    return true;
}

MetafileType typeOf(const QByteArray &data)
{
    return data.size() >= 44 && data.startsWith(QByteArray("\x01\0\0\0", 4)) && data.mid(40, 4) == " EMF"
        ? MetafileType::Emf
        : MetafileType::Wmf;
}

int svgOnce(const char *sizeArgument)
{
    unsigned width = 0;
    unsigned height = 0;
    if (std::sscanf(sizeArgument, "%ux%u", &width, &height) != 2 || !SizeAllowed(width, height)) {
        std::fprintf(stderr, "ravelstock-metafile: the size is WIDTHxHEIGHT, each from 1 to %u\n", MaxSide);
        return 2;
    }
    QByteArray data;
    char buffer[65536];
    for (;;) {
        const ssize_t n = read(0, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        data.append(buffer, n);
        if (data.size() > qsizetype(MaxInputBytes)) {
            std::fprintf(stderr, "ravelstock-metafile: more than %u bytes\n", MaxInputBytes);
            return 1;
        }
    }
    int in = -1;
    int out = -1;
    if (!takeChannel(in, out))
        return 1;
    limitAddressSpace();
    const QByteArray svg = MetafileToSvg(typeOf(data), data, QSize(int(width), int(height)));
    if (svg.isEmpty()) {
        std::fprintf(stderr, "ravelstock-metafile: not a metafile that can be drawn\n");
        return 1;
    }
    return writeFull(out, svg.constData(), size_t(svg.size())) ? 0 : 1;
}

bool answer(int out, Status status, const QImage &image = {})
{
    Header header = {};
    std::memcpy(header.magic, Magic, sizeof Magic);
    header.code = status;
    if (status == Drawn) {
        header.width = std::uint32_t(image.width());
        header.height = std::uint32_t(image.height());
        header.size = std::uint32_t(image.sizeInBytes());
    }
    return writeFull(out, &header, sizeof header)
        && (status != Drawn || writeFull(out, image.constBits(), size_t(image.sizeInBytes())));
}

int serve(int in, int out)
{
    for (;;) {
        Header request = {};
        if (!readFull(in, &request, sizeof request))
            return 0;
        // A request that breaks the protocol means the other end is not the program.
        if (std::memcmp(request.magic, Magic, sizeof Magic) != 0 || (request.code != Emf && request.code != Wmf)
            || !SizeAllowed(request.width, request.height) || request.size > MaxInputBytes)
            return 2;
        QByteArray data(qsizetype(request.size), Qt::Uninitialized);
        if (!readFull(in, data.data(), size_t(data.size())))
            return 0;
        allowCpuForOnePicture();
        const QSize size(int(request.width), int(request.height));
        const QImage image = DrawMetafile(request.code == Emf ? MetafileType::Emf : MetafileType::Wmf, data, size);
        const bool drawn = !image.isNull() && image.size() == size
            && image.format() == QImage::Format_ARGB32_Premultiplied
            && image.bytesPerLine() == qsizetype(size.width()) * 4;
        if (!answer(out, drawn ? Drawn : Failed, image))
            return 0;
    }
}

} // namespace

int main(int argc, char **argv)
{
    limitProcess();
    if (argc == 3 && std::strcmp(argv[1], "--svg") == 0)
        return svgOnce(argv[2]);
    if (argc != 1) {
        std::fprintf(stderr,
                     "ravelstock-metafile is run by Ravelstock; by hand: ravelstock-metafile --svg WIDTHxHEIGHT "
                     "< picture.emf > picture.svg\n");
        return 2;
    }
    forbidFileWrites();
    int in = -1;
    int out = -1;
    if (!takeChannel(in, out))
        return 1;
    // Text needs Qt's font database, which needs an application; no window is shown.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qunsetenv("QT_QPA_PLATFORMTHEME");
    static int qtArgc = 1;
    static char *qtArgv[] = {argv[0], nullptr};
    QGuiApplication app(qtArgc, qtArgv);
    limitAddressSpace();
    return serve(in, out);
}
