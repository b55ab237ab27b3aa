/*
 * Finds what interrupted writes left in the data folder and the app folder and removes it, or
 * renames it aside when it might be the only copy. TidyLeftovers sorts the note ids, then runs a
 * FolderTidy on each folder in turn. Each run first lists its whole folder, sorting old entries
 * into removals, orphaned note texts and temporaries to keep aside. Only after the listing does it
 * unlink and rename them, relative to the folder's descriptor. LeftoversWorker owns one background
 * job at a time and a State it shares with that job; the mutex-guarded context in State decides
 * whether a result is posted back.
 */
#include "leftovers.h"

#include "posix_files.h"
#include "table_file.h"
#include "unique_id.h"

#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace {

constexpr char NewMark[] = ".new-";
constexpr size_t NewMarkSize = sizeof NewMark - 1;
// mkstemp's six characters.
constexpr size_t TempSuffixSize = 6;

// Accepts exactly six ASCII letters or digits that end the string, as mkstemp fills them in.
bool isTempSuffix(const char *s)
{
    for (size_t i = 0; i < TempSuffixSize; ++i) {
        const char c = s[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return s[TempSuffixSize] == '\0';
}

// The length of the name a temporary file stands in for, or 0 when it is not one.
size_t tempBaseLength(const char *name, size_t length)
{
    // At least one character must come before the mark. Example: "Items.xml.new-a1B2c3" has length
    // 20, so base = 20 - 5 - 6 = 9, the length of "Items.xml".
    if (length <= NewMarkSize + TempSuffixSize)
        return 0;
    const size_t base = length - NewMarkSize - TempSuffixSize;
    if (std::memcmp(name + base, NewMark, NewMarkSize) != 0 || !isTempSuffix(name + base + NewMarkSize))
        return 0;
    return base;
}

bool statAt(int folderFd, const char *name, struct stat &info)
{
    return ::fstatat(folderFd, name, &info, AT_SYMLINK_NOFOLLOW) == 0;
}

bool isRegular(int folderFd, const dirent *entry, struct stat &info)
{
    // An entry the listing already reports as some other type is skipped without a stat.
    // DT_UNKNOWN needs the stat to decide, and since links are not followed, a symlink is never
    // regular.
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
        return false;
    return statAt(folderFd, entry->d_name, info) && S_ISREG(info.st_mode);
}

qint64 modifiedNs(const struct stat &info)
{
    // Example: 2 s and 5 ns give 2,000,000,005.
    return qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

bool newer(const struct stat &a, const struct stat &b)
{
    return a.st_mtim.tv_sec != b.st_mtim.tv_sec ? a.st_mtim.tv_sec > b.st_mtim.tv_sec
                                                : a.st_mtim.tv_nsec > b.st_mtim.tv_nsec;
}

// The id a note's text file is named by ("<id>.rtf"), packed
// (PackedUniqueId); 0 when the name is no such file's.
quint64 contentFileId(const char *name, size_t length)
{
    // At least one character must come before ".rtf".
    if (length < 5 || std::strcmp(name + length - 4, ".rtf") != 0)
        return 0;
    return PackedUniqueId(std::string_view(name, length - 4));
}

class FolderTidy
{
public:
    FolderTidy(const QString &folder, LeftoversTidied &result)
        : m_folder(folder), m_result(result), m_fd(OpenFolder(folder))
    { }
    FolderTidy(const FolderTidy &) = delete;
    FolderTidy &operator=(const FolderTidy &) = delete;

    // With noteIds sorted.
    void run(bool isDataFolder, const LeftoversTidy &tidy, const std::stop_token &stop)
    {
        // The folder could not be opened, so nothing is listed and the result stays as it was.
        if (!m_fd)
            return;
        // The listing works on its own duplicate descriptor, so m_fd stays usable for fstatat,
        // unlinkat and renameat.
        FolderListing listing(UniqueFd(::dup(m_fd.get())));
        if (listing.error() != 0)
            return;
        // Names are gathered first: removing while listing may skip entries.
        std::vector<QByteArray> removals;
        std::vector<QByteArray> orphans;
        // A table or journal kept aside for the user may name notes the table does not.
        bool asideSeen = false;
        std::vector<std::pair<QByteArray, QByteArray>> asides; // temporary file, the file it stands for
        // Besides judging age, this fills info, which mightBeOnlyCopy later compares with the base
        // file; it is called before mightBeOnlyCopy for that reason.
        const auto old = [this, &tidy](const dirent *entry, struct stat &info) {
            return isRegular(m_fd.get(), entry, info) && modifiedNs(info) < tidy.olderThanNs;
        };
        while (const dirent *entry = listing.next()) {
            if (stop.stop_requested())
                break;
            const char *name = entry->d_name;
            const size_t length = std::strlen(name);
            struct stat info;
            if (isDataFolder && (entry->d_type == DT_REG || entry->d_type == DT_UNKNOWN)) {
                // A note text name always ends here, even when it is not old, so it never reaches
                // the temporary-file checks below. It is judged only when noteIds are given.
                if (const quint64 id = contentFileId(name, length)) {
                    // binary_search relies on TidyLeftovers having sorted noteIds.
                    if (tidy.noteIds && !std::binary_search(tidy.noteIds->begin(), tidy.noteIds->end(), id)
                        && old(entry, info))
                        orphans.emplace_back(name, qsizetype(length));
                    continue;
                }
                if (std::strncmp(name, "Items.xml.", 10) == 0
                    && (std::strstr(name, ".damaged-") || std::strstr(name, ".changed-elsewhere-")
                        || std::strstr(name, ".interrupted-"))) {
                    // A table already kept aside by an earlier load blocks orphan removal for this
                    // whole run.
                    asideSeen = true;
                    continue;
                }
            }
            if (isDataFolder && name[0] == '.' && length > 12 && std::strcmp(name + length - 11, ".Backup.old") == 0) {
                // The previous backup of a table, on its way out when the program ended.
                if (old(entry, info))
                    removals.emplace_back(name, qsizetype(length));
                continue;
            }
            const size_t base = tempBaseLength(name, length);
            if (base == 0 || !old(entry, info))
                continue;
            const QByteArray baseName(name, qsizetype(base));
            if (mightBeOnlyCopy(baseName, info, isDataFolder)) {
                asides.emplace_back(QByteArray(name, qsizetype(length)), baseName);
                // Only an aside of Items.xml blocks orphan removal; an aside of Categories.xml or
                // of a note's text does not.
                asideSeen = asideSeen || baseName == "Items.xml";
            } else
                removals.emplace_back(name, qsizetype(length));
        }
        // A stop during the listing leaves everything in place, since the gathered lists may be
        // partial.
        if (stop.stop_requested())
            return;
        if (!asideSeen)
            removals.insert(removals.end(), orphans.begin(), orphans.end());
        for (const QByteArray &name : removals) {
            // Failures are ignored, and only successful unlinks are counted.
            if (::unlinkat(m_fd.get(), name.constData(), 0) == 0)
                ++m_result.removed;
        }
        for (const auto &[temp, base] : asides) {
            // The aside name is built on the full path, then cut back to its part after m_folder,
            // because renameat works relative to m_fd.
            const QString aside = AsideFileName(m_folder + QFile::decodeName(base), QStringLiteral("interrupted"));
            const QByteArray asideName = QFile::encodeName(aside.mid(m_folder.size()));
            if (::renameat(m_fd.get(), temp.constData(), m_fd.get(), asideName.constData()) == 0)
                m_result.keptAside << aside;
        }
    }

private:
    // A table's twin that is newer and larger than the table may hold more
    // than the table does; with the table or the note's text gone, it is all there is.
    bool mightBeOnlyCopy(const QByteArray &baseName, const struct stat &temp, bool isDataFolder) const
    {
        // Only the two tables and note texts in the data folder can be kept; every other temporary
        // is removed.
        if (!isDataFolder)
            return false;
        const bool table = baseName == "Items.xml" || baseName == "Categories.xml";
        const bool content = contentFileId(baseName.constData(), size_t(baseName.size())) != 0;
        if (!table && !content)
            return false;
        struct stat file;
        // When the base file is missing, a non-empty twin is kept. An empty twin, or any other
        // stat failure, lets the twin be removed.
        if (!statAt(m_fd.get(), baseName.constData(), file))
            return errno == ENOENT && temp.st_size > 0;
        // A note text twin whose file exists is removed. A table twin is kept only when it is both
        // newer and strictly larger than the table.
        return table && newer(temp, file) && temp.st_size > file.st_size;
    }

    QString m_folder;
    LeftoversTidied &m_result;
    UniqueFd m_fd;
};

} // namespace

LeftoversTidied TidyLeftovers(LeftoversTidy tidy, std::stop_token stop)
{
    LeftoversTidied result;
    // Sorted once here so that each folder run can binary-search the ids.
    if (tidy.noteIds)
        std::sort(tidy.noteIds->begin(), tidy.noteIds->end());
    // The data folder runs first. Each run checks stop itself, so a stop during the first run
    // leaves the app folder untouched.
    FolderTidy(tidy.dataFolder, result).run(true, tidy, stop);
    // Options and the personal dictionary are replaced beside the data folder.
    FolderTidy(tidy.appFolder, result).run(false, tidy, stop);
    return result;
}

// Shared by the owner and the background lambda, so it lives as long as whichever of them holds it
// last.
struct LeftoversWorker::State
{
    std::mutex mutex;
    QObject *context = nullptr;
    std::function<void(const LeftoversTidied &)> done;
};

LeftoversWorker::~LeftoversWorker()
{
    stop();
}

void LeftoversWorker::start(LeftoversTidy tidy, QObject *context, std::function<void(const LeftoversTidied &)> done)
{
    // Any earlier run is stopped first, so its result is never delivered after this start.
    stop();
    m_state = std::make_shared<State>();
    m_state->context = context;
    m_state->done = std::move(done);
    m_job = StartBackgroundWork([state = m_state, tidy = std::move(tidy)](std::stop_token stop) mutable {
        const LeftoversTidied result = TidyLeftovers(std::move(tidy), stop);
        // Held while checking and posting, so stop cannot clear context between the check and the
        // post.
        const std::lock_guard lock(state->mutex);
        if (state->context && !stop.stop_requested()) {
            QMetaObject::invokeMethod(
                state->context,
                [state, result, stop] {
                // Checked again on the context's thread, because the call may already be queued
                // when stop comes.
                if (!stop.stop_requested())
                    state->done(result);
                },
                Qt::QueuedConnection);
        }
    });
}

void LeftoversWorker::stop()
{
    if (!m_state)
        return;
    m_job.cancel();
    {
        // Context is cleared under the same mutex the work holds while posting, so once this block
        // ends no new result is posted.
        const std::lock_guard lock(m_state->mutex);
        m_state->context = nullptr;
    }
    m_job.stop();
    // A later start makes a fresh State, and the work's lambda keeps its own reference to this
    // one.
    m_state.reset();
}

void LeftoversWorker::finish()
{
    if (!m_state)
        return;
    m_job.waitAlways();
    // Delivers the queued result now instead of waiting for the event loop. Context is null after
    // stop, so nothing is delivered then.
    if (m_state->context)
        QCoreApplication::sendPostedEvents(m_state->context, QEvent::MetaCall);
}
