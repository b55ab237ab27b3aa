#include "notes_search.h"

#include "app_error.h"
#include "background_work.h"
#include "file_io.h"
#include "items.h"
#include "note_texts.h"
#include "notes_list.h"
#include "paths.h"
#include "search_index.h"
#include "search_query.h"
#include "text_folding.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QScopeGuard>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <vector>

namespace {

// Changes beyond this many go to a build in the background rather than
// holding up the action that made them (an import, say).
constexpr qsizetype ChangesIndexedAtOnce = 200;
// How long the build writes before it commits: a change made meanwhile waits at most this.
constexpr qint64 BatchMs = 250;

// Whose turn it is to write the index: a change the user makes goes before
// the build's next batch, so it waits for one batch at most. SQLite alone
// would let the build, forever writing, keep the change waiting for seconds.
class WriteTurns
{
public:
    void userWants()
    {
        const std::lock_guard lock(m_mutex);
        ++m_userWaiting;
    }
    void userDone()
    {
        {
            const std::lock_guard lock(m_mutex);
            --m_userWaiting;
        }
        m_done.notify_all();
    }
    void buildWaitsForUser()
    {
        std::unique_lock lock(m_mutex);
        m_done.wait(lock, [this] { return m_userWaiting == 0; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    int m_userWaiting = 0;
};

struct NoteToCheck
{
    QString id;
    QString title;
};

// Reading the notes and turning them into plain text takes about as long
// as writing them into the index: work of its own reads ahead of the writer.
class ReadAhead
{
public:
    // Reads the files named in turn until `count` are read or it is stopped.
    ReadAhead(std::function<QString(size_t)> fileName, size_t count)
        : m_job(StartBackgroundWork([this, fileName = std::move(fileName), count](std::stop_token stop) {
              for (size_t k = 0; k < count && !stop.stop_requested(); ++k) {
                  NoteTexts texts;
                  try {
                      texts = ReadNoteTexts(fileName(k));
                  } catch (const std::exception &) {
                      // Out of memory for one huge note: the index has nothing of it.
                  }
                  std::unique_lock lock(m_mutex);
                  if (!m_room.wait(lock, stop, [this] { return m_ready.size() < Ahead; }))
                      break;
                  m_ready.push_back(std::move(texts));
                  m_filled.notify_one();
              }
              const std::lock_guard lock(m_mutex);
              m_done = true;
              m_filled.notify_one();
          }))
    { }
    ~ReadAhead()
    {
        m_job.cancel();
        m_job.waitAlways();
    }
    ReadAhead(const ReadAhead &) = delete;
    ReadAhead &operator=(const ReadAhead &) = delete;

    // The texts of the next stale note, in order; none once the reading stopped.
    NoteTexts next()
    {
        std::unique_lock lock(m_mutex);
        m_filled.wait(lock, [this] { return !m_ready.empty() || m_done; });
        if (m_ready.empty())
            return {};
        NoteTexts texts = std::move(m_ready.front());
        m_ready.pop_front();
        m_room.notify_one();
        return texts;
    }

private:
    static constexpr size_t Ahead = 256;
    std::mutex m_mutex;
    std::condition_variable_any m_room;
    std::condition_variable m_filled;
    std::deque<NoteTexts> m_ready;
    bool m_done = false;
    BackgroundJob m_job; // last, so that it starts once all the rest is made
};

} // namespace

// What the build's work is given; it reads nothing of the notes store.
struct NotesSearch::Build
{
    QString fileName;
    // Where the index goes when the collection's folder cannot take it (read-only media).
    QString fallbackFileName;
    QString dataFolder;
    std::vector<NoteToCheck> notes;
    WriteTurns turns;
    // The file failed in use: it is built afresh rather than trusted again.
    bool discard = false;
    // Whom the build reports to; none once the owner stopped waiting for it.
    std::mutex ownerMutex;
    NotesSearch *owner = nullptr;
    qsizetype unreadable = 0;

    template <typename Call>
    void post(Call call)
    {
        const std::lock_guard lock(ownerMutex);
        if (owner)
            QMetaObject::invokeMethod(owner, std::move(call), Qt::QueuedConnection);
    }
    void release()
    {
        const std::lock_guard lock(ownerMutex);
        owner = nullptr;
    }

    QString contentFile(const QString &id) const { return ItemFileNameIn(dataFolder, id); }

    // Runs in the background; reports through queued calls on the owner,
    // which are the only use of the owner here.
    void run(const std::stop_token &stop)
    {
        try {
            // The folding table is made here rather than at the first key typed.
            FoldForSearch(QString());
            std::unique_ptr<SearchIndex> opened;
            if (discard)
                SearchIndex::removeFiles(fileName);
            try {
                opened = std::make_unique<SearchIndex>(fileName);
            } catch (const AppError &) {
                MakePrivateFolder(QFileInfo(fallbackFileName).absolutePath());
                opened = std::make_unique<SearchIndex>(fallbackFileName);
                fileName = fallbackFileName;
            }
            SearchIndex &index = *opened;
            post([this, name = fileName] { owner->buildOpenedIndex(name); });
            QHash<QString, QString> indexed = index.stamps();
            std::vector<std::pair<size_t, QString>> stale;
            for (size_t i = 0; i < notes.size() && !stop.stop_requested(); ++i) {
                QString stamp = NoteStamp(notes[i].title, contentFile(notes[i].id));
                if (indexed.take(notes[i].id) != stamp || stamp.isEmpty())
                    stale.emplace_back(i, std::move(stamp));
            }
            const qsizetype total = qsizetype(stale.size()) + indexed.size();
            post([this, total] { owner->buildMadeProgress(0, total); });
            index.beginBatch();
            for (auto it = indexed.cbegin(); it != indexed.cend() && !stop.stop_requested(); ++it)
                index.remove(it.key());
            index.commitBatch();
            qsizetype done = indexed.size();
            ReadAhead reader([this, &stale](size_t k) { return contentFile(notes[stale[k].first].id); }, stale.size());
            QElapsedTimer batchTime;
            for (size_t k = 0; k < stale.size() && !stop.stop_requested();) {
                turns.buildWaitsForUser();
                index.beginBatch();
                batchTime.start();
                // A batch ends after a while rather than after so many notes,
                // so that short notes are not written in many small commits.
                for (; k < stale.size() && !stop.stop_requested() && !batchTime.hasExpired(BatchMs); ++k) {
                    const NoteToCheck &note = notes[stale[k].first];
                    const NoteTexts texts = reader.next();
                    unreadable += texts.unreadable ? 1 : 0;
                    index.put(note.id, note.title, texts.question, texts.note, stale[k].second);
                    ++done;
                }
                index.commitBatch();
                post([this, done, total] { owner->buildMadeProgress(done, total); });
            }
            if (!stop.stop_requested())
                post([this, count = unreadable] { owner->buildEnded({}, count); });
        } catch (const std::exception &e) {
            const QString message = ErrorMessage(e);
            post([this, message, count = unreadable] { owner->buildEnded(message, count); });
        }
    }
};

void NotesSearch::RowNotes::clear(qsizetype notes)
{
    m_dense.clear();
    m_sparse.clear();
    m_denseLimit = size_t(notes) * 4 + 4096;
}

void NotesSearch::RowNotes::insert(qint64 row, Bookmark b)
{
    if (row < 0 || quint64(row) >= m_denseLimit) {
        m_sparse.insert(row, b);
        return;
    }
    if (size_t(row) >= m_dense.size())
        m_dense.resize(std::min(m_denseLimit, std::max(size_t(row) + 1, m_dense.size() * 3 / 2)));
    m_dense[size_t(row)] = b;
}

void NotesSearch::RowNotes::remove(qint64 row)
{
    if (row >= 0 && quint64(row) < m_dense.size())
        m_dense[size_t(row)] = Bookmark();
    else
        m_sparse.remove(row);
}

NotesSearch::NotesSearch(const QString &indexFileName, QObject *parent) : QObject(parent), m_fileName(indexFileName)
{ }

void NotesSearch::follow(TItems &store)
{
    connect(&store, &TItems::notesChanged, this, [this] { catchUp(); });
    connect(&store, &TItems::tableReplaced, this, [this] { catchUp(); });
}

NotesSearch::~NotesSearch()
{
    m_aheadJob.cancel();
    finishSearchAhead();
    stopBuild();
}

void NotesSearch::stopBuild()
{
    if (!m_buildJob.valid())
        return;
    m_buildJob.cancel();
    // A build held in a system call is let go: it reports to nobody from now on.
    m_build->release();
    m_buildJob.stop();
    m_build.reset();
    // What it posted is of no use now.
    QCoreApplication::removePostedEvents(this, QEvent::MetaCall);
}

void NotesSearch::joinBuild()
{
    // It posted its end: nothing is left for it to do.
    m_buildJob.waitAlways();
    m_buildJob = BackgroundJob();
    m_build.reset();
}

void NotesSearch::start()
{
    startBuild(false);
}

void NotesSearch::startBuild(bool discardIndex)
{
    finishSearchAhead();
    stopBuild();
    // The build may replace the file: this thread's connection opens again once it has looked.
    m_index.reset();
    m_failure.clear();
    m_waiting.clear();
    m_changedDuringBuild.clear();
    m_bookmarksKnown = false;
    m_bookmarks.clear();
    m_rowsKnown = false;
    // The build reads every note, these changes among them.
    Items().TextChangesSinceLastLook().take();

    m_build = std::make_shared<Build>();
    m_build->fileName = m_fileName;
    m_build->discard = discardIndex;
    m_build->fallbackFileName = QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
        + QStringLiteral("/Search-%1.index").arg(FolderKey(GetAppFolder()));
    m_build->dataFolder = GetDataFolder();
    m_build->owner = this;
    const NotesTable &table = Items().Table();
    m_build->notes.reserve(size_t(table.count()));
    for (const Bookmark b : table) {
        const NoteRecord &r = table.record(b);
        m_build->notes.push_back({r.uniqueId, r.title});
    }
    m_buildJob = StartBackgroundWork([build = m_build](std::stop_token stop) { build->run(stop); });
}

void NotesSearch::buildOpenedIndex(const QString &fileName)
{
    finishSearchAhead();
    try {
        m_index = std::make_unique<SearchIndex>(fileName, SearchIndex::Check::Format);
    } catch (const AppError &e) {
        m_failure = e.message();
        return;
    }
    // Changes made before the file was ready.
    indexNow(std::exchange(m_waiting, {}));
}

void NotesSearch::buildMadeProgress(qsizetype done, qsizetype total)
{
    finishSearchAhead();
    // The build's rows are not in this thread's map.
    m_rowsKnown = false;
    emit buildProgress(done, total);
}

void NotesSearch::buildEnded(const QString &failure, qsizetype unreadable)
{
    m_unreadable = unreadable;
    finishSearchAhead();
    m_rowsKnown = false;
    joinBuild();
    // A failure to open this thread's connection stays on show.
    if (!failure.isEmpty())
        m_failure = failure;
    // The build may have read these before they changed.
    if (failure.isEmpty())
        indexNow(std::exchange(m_changedDuringBuild, {}));
    emit buildFinished();
}

void NotesSearch::waitForBuild()
{
    m_buildJob.waitAlways();
    QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void NotesSearch::catchUp()
{
    finishSearchAhead();
    const TextChanges::Taken taken = Items().TextChangesSinceLastLook().take();
    if (taken.replaced || taken.notes.size() > ChangesIndexedAtOnce) {
        start();
        return;
    }
    const QHash<QString, Bookmark> &notes = taken.notes;
    if (notes.isEmpty())
        return;
    if (m_bookmarksKnown) {
        for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
            if (it.value().isNull())
                m_bookmarks.remove(it.key());
            else
                m_bookmarks.insert(it.key(), it.value());
        }
    }
    indexNow(notes);
}

void NotesSearch::indexNow(const QHash<QString, Bookmark> &notes)
{
    if (notes.isEmpty())
        return;
    if (!m_index) {
        m_waiting.insert(notes);
        return;
    }
    std::shared_ptr<Build> build = m_build;
    if (build) {
        m_changedDuringBuild.insert(notes);
        build->turns.userWants();
    }
    const auto turnDone = qScopeGuard([&build] {
        if (build)
            build->turns.userDone();
    });
    const NotesTable &table = Items().Table();
    try {
        m_index->beginBatch();
        for (auto it = notes.cbegin(); it != notes.cend(); ++it) {
            const Bookmark b = it.value();
            if (b.isNull() || !table.isValid(b)) {
                if (m_rowsKnown)
                    m_rowNotes.remove(m_index->rowOf(it.key()));
                m_index->remove(it.key());
                continue;
            }
            const QString title = table.record(b).title;
            const QString file = GetItemFileName(it.key());
            const QString stamp = NoteStamp(title, file);
            const NoteTexts texts = ReadNoteTexts(file);
            const qint64 row = m_index->put(it.key(), title, texts.question, texts.note, stamp);
            if (m_rowsKnown)
                m_rowNotes.insert(row, b);
        }
        m_index->commitBatch();
    } catch (const AppError &e) {
        // The stamps stay old, so the next start indexes these notes again.
        m_failure = e.message();
    }
}

Bookmark NotesSearch::bookmarkOf(const QString &id)
{
    if (!m_bookmarksKnown) {
        const NotesTable &table = Items().Table();
        m_bookmarks.clear();
        m_bookmarks.reserve(table.count());
        for (const Bookmark b : table)
            m_bookmarks.insert(table.record(b).uniqueId, b);
        m_bookmarksKnown = true;
    }
    return m_bookmarks.value(id);
}

std::shared_ptr<const NoteFilter> NotesSearch::search(const QString &userText)
{
    const std::shared_ptr<const NoteFilter> filter = searchAhead(userText).get();
    // A failure in the search starts the build that replaces the index now.
    finishSearchAhead();
    return filter;
}

NotesSearch::Found NotesSearch::searchAhead(const QString &userText)
{
    finishSearchAhead();
    const auto found = [](std::shared_ptr<const NoteFilter> filter) {
        std::promise<std::shared_ptr<const NoteFilter>> promise;
        promise.set_value(std::move(filter));
        return promise.get_future().share();
    };
    if (SearchMatchExpression(userText).isEmpty())
        return found(nullptr);
    catchUp();
    if (!m_index)
        return found(std::make_shared<NoteFilter>());
    try {
        if (isBuilding()) {
            // Rows come and go with each batch: the notes are looked up by id.
            auto filter = std::make_shared<NoteFilter>();
            const QStringList ids = m_index->matching(userText);
            for (const QString &id : ids) {
                if (const Bookmark b = bookmarkOf(id); !b.isNull())
                    filter->insert(b);
            }
            return found(filter);
        }
        if (!m_rowsKnown) {
            m_rowNotes.clear(Items().Table().count());
            m_index->forEachRow([this](qint64 row, QStringView id) {
                if (const Bookmark b = bookmarkOf(id.toString()); !b.isNull())
                    m_rowNotes.insert(row, b);
            });
            m_rowsKnown = true;
        }
    } catch (const AppError &) {
        // Damaged since it was checked: a build replaces it, and meanwhile nothing is found.
        startBuild(true);
        return found(std::make_shared<NoteFilter>());
    }
    // The index and the rows' map are this job's alone until finishSearchAhead().
    const auto slotCount = quint32(Items().Table().count());
    auto promise = std::make_shared<std::promise<std::shared_ptr<const NoteFilter>>>();
    m_ahead = promise->get_future().share();
    // The pool's threads live on between searches, and so does the memory they used.
    m_aheadJob = StartBackgroundWork([this, promise, userText, slotCount](std::stop_token stop) {
        auto filter = std::make_shared<NoteFilter>();
        try {
            // Stopped with the program: nobody looks at the result.
            std::vector<qint64> rows;
            if (!stop.stop_requested())
                rows = m_index->matchingRows(userText);
            if (!rows.empty())
                filter->reserve(slotCount);
            for (const qint64 row : rows) {
                if (const Bookmark b = m_rowNotes.value(row); !b.isNull())
                    filter->insert(b);
            }
        } catch (const std::exception &) {
            m_aheadFailed = true;
            filter = std::make_shared<NoteFilter>();
        }
        promise->set_value(std::move(filter));
    });
    return m_ahead;
}

void NotesSearch::finishSearchAhead()
{
    if (!m_ahead.valid())
        return;
    // The job, not only its result: its thread is then idle again for the next search.
    m_aheadJob.waitAlways();
    m_ahead = {};
    // Damaged since it was checked: a build replaces it, and meanwhile nothing is found.
    if (m_aheadFailed.exchange(false))
        startBuild(true);
}
