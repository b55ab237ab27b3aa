/*
 * Draws EMF and WMF pictures by handing them to a separate helper process over a Unix socket pair,
 * with one process-wide cache in front of every helper. RenderMetafileWith checks the input, looks
 * in the cache, asks the given MetafileHelper and caches the answer, failures included. A
 * MetafileHelper starts its process on first need, sends a Header and the picture's bytes, and
 * reads a Header and the pixels, all under one deadline per picture. It replaces its process after
 * PicturesPerHelper pictures, when the helper settings' generation changes, or after a failed
 * exchange. Settings, cache and the shared helper of RenderMetafile each have their own mutex.
 */
#include "metafile_render.h"

#include "metafile_helper.h"
#include "metafile_protocol.h"

#include <QCache>
#include <QHashFunctions>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Passed to posix_spawn, so the helper gets the program's environment.
extern char **environ;

#ifndef RAVELSTOCK_HELPER_FROM_BINDIR
// Path from the program's folder to the helper's folder once installed.
#define RAVELSTOCK_HELPER_FROM_BINDIR "../libexec/ravelstock"
#endif

namespace {

using namespace MetafileProtocol;
using Clock = std::chrono::steady_clock;

// The limit covers one picture as a whole: starting, sending, receiving and any retry share the
// same deadline.
constexpr int DefaultTimeoutMs = 3000;
// A helper that has read many hostile pictures may carry damage from them.
constexpr int PicturesPerHelper = 256;
// Cache costs are counted in kilobytes, so this is 64 MiB.
constexpr int CacheKilobytes = 64 * 1024;
const char HelperName[] = "ravelstock-metafile";

// Resolves the running program through /proc/self/exe, which readlink does not terminate, hence
// the length n. An empty result makes start() fail.
QString defaultProgram()
{
    char exe[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    if (n <= 0)
        return {};
    const QString folder = QFileInfo(QString::fromLocal8Bit(exe, n)).absolutePath();
    // Beside the program in the build tree, in libexec once installed.
    for (const QString &candidate :
         {folder + QLatin1Char('/') + QLatin1String(HelperName),
          folder + QLatin1String("/" RAVELSTOCK_HELPER_FROM_BINDIR "/") + QLatin1String(HelperName)}) {
        if (access(QFile::encodeName(candidate).constData(), X_OK) == 0)
            return candidate;
    }
    return {};
}

// Clamped to the range poll accepts; 0 means the deadline has passed.
int msLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left <= 0 ? 0 : int(std::min<long long>(left, INT_MAX));
}

// False on deadline, poll error or timeout. An interrupted poll is retried with the time left
// worked out again. Readiness includes hang-up and error, which the next send or recv then
// reports.
bool waitFor(int fd, short events, Clock::time_point deadline)
{
    for (;;) {
        const int left = msLeft(deadline);
        if (left == 0)
            return false;
        pollfd p = {fd, events, 0};
        const int n = poll(&p, 1, left);
        if (n < 0 && errno == EINTR)
            continue;
        return n > 0;
    }
}

// Moves all the bytes with one call per chunk (send or recv), waiting for the
// socket while it would block, until the deadline.
template <typename Chunk>
bool transferAll(int fd, size_t length, short events, Clock::time_point deadline, Chunk chunk)
{
    // A result of 0, as recv gives when the helper has closed its end, counts as failure.
    size_t done = 0;
    while (done < length) {
        const ssize_t n = chunk(done, length - done);
        if (n > 0) {
            done += size_t(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (!waitFor(fd, events, deadline))
                return false;
        } else {
            return false; // closed, or broken
        }
    }
    return true;
}

bool sendAll(int fd, const void *buffer, size_t length, Clock::time_point deadline)
{
    const auto *p = static_cast<const char *>(buffer);
    return transferAll(fd, length, POLLOUT, deadline,
                       [&](size_t at, size_t left) { return send(fd, p + at, left, MSG_NOSIGNAL); });
}

bool receiveAll(int fd, void *buffer, size_t length, Clock::time_point deadline)
{
    auto *p = static_cast<char *>(buffer);
    return transferAll(fd, length, POLLIN, deadline, [&](size_t at, size_t left) { return recv(fd, p + at, left, 0); });
}

// A picture drawn before. The bytes are shared with the note, not copied,
// and hashed far faster than a digest of them would be made.
struct CacheKey
{
    QByteArray data;
    Kind kind;
    QSize size;

    bool operator==(const CacheKey &) const = default;
};

// The size is part of the key, so the same bytes drawn at another size are cached apart.
size_t qHash(const CacheKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.data, int(key.kind), key.size.width(), key.size.height());
}

// Which helper program runs, the same for every helper of the process.
struct HelperSettings
{
    std::mutex mutex;
    QString program;
    QStringList arguments;
    int timeoutMs = DefaultTimeoutMs;
    // Starts at 1, so a new helper, whose own generation is 0, takes the settings on its first
    // render.
    quint64 generation = 1; // counts changes of program
};

HelperSettings &settings()
{
    static HelperSettings s;
    return s;
}

struct Cache
{
    std::mutex mutex;
    // Failures are kept too: a picture that hung the helper once would again.
    QCache<CacheKey, QImage> pictures {CacheKilobytes};
};

Cache &cache()
{
    static Cache c;
    return c;
}

// The helper of RenderMetafile's callers.
struct Shared
{
    std::mutex mutex;
    MetafileHelper helper;
};

Shared &shared()
{
    static Shared s;
    return s;
}

// Sizes are checked for negatives before the cast to unsigned. Callers answer rejected input with
// a null image, without the cache or a helper.
bool acceptable(PictureKind kind, const QByteArray &data, QSize size)
{
    return (kind == PictureKind::Emf || kind == PictureKind::Wmf) && !data.isEmpty()
        && data.size() <= qsizetype(MaxInputBytes) && size.width() >= 0 && size.height() >= 0
        && SizeAllowed(std::uint32_t(size.width()), std::uint32_t(size.height()));
}

// Called only after acceptable(), so the kind is Emf or Wmf.
CacheKey keyOf(PictureKind kind, const QByteArray &data, QSize size)
{
    return {data, kind == PictureKind::Emf ? Emf : Wmf, size};
}

} // namespace

std::optional<QImage> MetafileHelper::render(Kind kind, const QByteArray &data, QSize size)
{
    QString program;
    QStringList arguments;
    int timeoutMs = DefaultTimeoutMs;
    {
        HelperSettings &s = settings();
        const std::lock_guard lock(s.mutex);
        if (s.generation != m_programGeneration) {
            stop();
            m_programGeneration = s.generation;
        }
        program = s.program.isEmpty() ? defaultProgram() : s.program;
        arguments = s.arguments;
        timeoutMs = s.timeoutMs;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // m_served counts pictures sent since the last stop(), so the 257th picture goes to a new
    // process.
    if (m_served >= PicturesPerHelper)
        stop();
    QImage image;
    // With a helper already running, Outcome::Gone stops it and loops once with a fresh one; a
    // fresh helper that fails, or any Outcome::Broken, ends with a null image.
    for (;;) {
        const bool fresh = m_pid < 0;
        if (fresh && !start(program, arguments))
            break;
        ++m_served;
        const Outcome outcome = exchange(kind, data, size, deadline, image);
        if (outcome == Outcome::Answered)
            break;
        stop();
        // A helper that ended since its last picture gets one successor.
        if (outcome == Outcome::Broken || fresh)
            break;
    }
    // After shutDown() the result is discarded, so the caller caches nothing.
    const std::lock_guard lock(m_pidMutex);
    if (m_shutDown)
        return std::nullopt;
    return image;
}

// Kills and reaps the process, so none is left behind as a zombie; an interrupted waitpid is
// retried.
void MetafileHelper::stop()
{
    if (m_fd >= 0)
        close(m_fd);
    m_fd = -1;
    m_served = 0;
    const std::lock_guard lock(m_pidMutex);
    if (m_pid > 0) {
        kill(m_pid, SIGKILL);
        while (waitpid(m_pid, nullptr, 0) < 0 && errno == EINTR) { }
    }
    m_pid = -1;
}

// m_shutDown is never cleared: start() refuses from then on and render() returns nothing.
void MetafileHelper::shutDown()
{
    const std::lock_guard lock(m_pidMutex);
    m_shutDown = true;
    // Its socket then closes, and the picture in hand fails at once.
    if (m_pid > 0)
        kill(m_pid, SIGKILL);
}

bool MetafileHelper::start(const QString &program, const QStringList &arguments)
{
    if (program.isEmpty())
        return false;
    // The byte arrays in words hold the strings that argv points into until posix_spawn has run.
    std::vector<QByteArray> words {QFile::encodeName(program)};
    for (const QString &argument : arguments)
        words.push_back(argument.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::lock_guard lock(m_pidMutex);
    if (m_shutDown)
        return false;
    int fds[2];
    // Both ends close on exec. dup2 gives the child its end as standard input and output without
    // that flag, while the parent's end stays out of any other child it spawns.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 0);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The helper starts with no signals blocked and every signal at its default, whatever the
    // program had set.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // The parent drops its copy of the child's end, so the helper's exit shows as end of file on
    // the parent's end.
    close(fds[1]);
    if (failed != 0) {
        close(fds[0]);
        return false;
    }
    // Non-blocking, so send and recv return at once and waitFor enforces the deadline.
    fcntl(fds[0], F_SETFL, fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    m_pid = pid;
    m_fd = fds[0];
    return true;
}

// Only a failed first send counts as Gone. A "Failed" answer with no data is Answered with a null
// image. A "Drawn" answer must repeat the size and carry 4 bytes per pixel: 100 by 50 gives 20000.
// Those bytes are read straight into the image, whose size in bytes must match exactly.
MetafileHelper::Outcome MetafileHelper::exchange(Kind kind, const QByteArray &data, QSize size,
                                                 Clock::time_point deadline, QImage &image)
{
    // Zero-initialised, so fields the request does not set go out as zero.
    Header request = {};
    std::memcpy(request.magic, Magic, sizeof Magic);
    request.code = kind;
    request.width = std::uint32_t(size.width());
    request.height = std::uint32_t(size.height());
    request.size = std::uint32_t(data.size());
    if (!sendAll(m_fd, &request, sizeof request, deadline))
        return Outcome::Gone;
    if (!sendAll(m_fd, data.constData(), size_t(data.size()), deadline))
        return Outcome::Broken;
    Header answer = {};
    if (!receiveAll(m_fd, &answer, sizeof answer, deadline) || std::memcmp(answer.magic, Magic, sizeof Magic) != 0)
        return Outcome::Broken;
    if (answer.code == Failed && answer.size == 0)
        return Outcome::Answered;
    if (answer.code != Drawn || answer.width != request.width || answer.height != request.height
        || answer.size != std::uint64_t(answer.width) * answer.height * 4)
        return Outcome::Broken;
    QImage drawn(size, QImage::Format_ARGB32_Premultiplied);
    if (drawn.isNull() || drawn.sizeInBytes() != qsizetype(answer.size)
        || !receiveAll(m_fd, drawn.bits(), answer.size, deadline))
        return Outcome::Broken;
    image = drawn;
    return Outcome::Answered;
}

// The cache lock is not held while drawing. Cost example: a 20000-byte image from 4000 bytes of
// data is 24000 / 1024 = 23; a cached failure still costs at least 1.
std::optional<QImage> RenderMetafileWith(MetafileHelper &helper, PictureKind kind, const QByteArray &data, QSize size)
{
    if (!acceptable(kind, data, size))
        return QImage();
    const CacheKey key = keyOf(kind, data, size);
    Cache &c = cache();
    {
        const std::lock_guard lock(c.mutex);
        if (const QImage *cached = c.pictures.object(key))
            return *cached;
    }
    const std::optional<QImage> image = helper.render(key.kind, data, size);
    if (image) {
        const std::lock_guard lock(c.mutex);
        // The key keeps the picture's bytes alive too, so they count.
        c.pictures.insert(key, new QImage(*image), std::max<qsizetype>(1, (image->sizeInBytes() + data.size()) / 1024));
    }
    return image;
}

QImage RenderMetafile(PictureKind kind, const QByteArray &data, QSize size)
{
    Shared &s = shared();
    const std::lock_guard lock(s.mutex);
    // A missing result becomes a null image.
    return RenderMetafileWith(s.helper, kind, data, size).value_or(QImage());
}

// A null image for rejected input, the cached result, or nothing when the picture has not been
// drawn yet; no helper is ever started.
std::optional<QImage> CachedMetafile(PictureKind kind, const QByteArray &data, QSize size)
{
    if (!acceptable(kind, data, size))
        return QImage();
    Cache &c = cache();
    const std::lock_guard lock(c.mutex);
    if (const QImage *cached = c.pictures.object(keyOf(kind, data, size)))
        return *cached;
    return std::nullopt;
}

// The shared helper stops now; other helpers notice the new generation on their next render. The
// cache is emptied, so pictures are drawn again by the program now set. An empty program means the
// default one.
void SetMetafileHelper(const QString &program, const QStringList &arguments)
{
    {
        HelperSettings &s = settings();
        const std::lock_guard lock(s.mutex);
        s.program = program;
        s.arguments = arguments;
        ++s.generation;
    }
    {
        Shared &s = shared();
        const std::lock_guard lock(s.mutex);
        s.helper.stop();
    }
    ClearMetafileCache();
}

void SetMetafileTimeout(int milliseconds)
{
    HelperSettings &s = settings();
    const std::lock_guard lock(s.mutex);
    // At least 1 ms. It applies from the next render and keeps the running helper.
    s.timeoutMs = std::max(1, milliseconds);
}

void ClearMetafileCache()
{
    Cache &c = cache();
    const std::lock_guard lock(c.mutex);
    // Failures are removed too, so they are tried again.
    c.pictures.clear();
}
