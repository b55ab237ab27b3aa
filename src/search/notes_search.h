#pragma once

#include "bookmark.h"
#include "background_work.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <atomic>
#include <future>
#include <memory>
#include <vector>

class NoteFilter;
class SearchIndex;

// Searching the notes store: the full-text index kept beside the collection,
// checked against it in the background at the start and after a table is
// read anew, and kept current with every change the store records.
class TItems;

class NotesSearch : public QObject
{
    Q_OBJECT

public:
    explicit NotesSearch(const QString &indexFileName, QObject *parent = nullptr);
    ~NotesSearch() override;

    // Checks every note's stamp against the index in the background and
    // indexes the notes that are missing or stale, taking out those gone;
    // the program stays usable, and searches meanwhile may miss notes.
    // A build already running stops first.
    void start();
    bool isBuilding() const { return m_buildJob.valid(); }
    // Why there is no search: the index cannot be made or written, neither
    // beside the collection nor, for read-only media, in the user's cache
    // folder. Empty while it works.
    QString failure() const { return m_failure; }
    // Notes whose content file the last build could not read (not a regular
    // file, unreadable): the index has nothing of them.
    qsizetype unreadableNotes() const { return m_unreadable; }

    // Takes up what the notes store changed since the last look: a few
    // notes are indexed at once, many, or a table read anew, by a build.
    void catchUp();
    // Catches up with every change the store announces, a table read anew
    // included, which starts a build.
    void follow(TItems &store);

    // The notes that match what the user typed (see SearchMatchExpression);
    // null when the text has nothing to search for.
    std::shared_ptr<const NoteFilter> search(const QString &userText);
    // The same, looked up in the index in the background while the caller
    // goes on, as the notes list walks the table meanwhile. The index is the
    // search's own until any other call here, which waits for it.
    using Found = std::shared_future<std::shared_ptr<const NoteFilter>>;
    Found searchAhead(const QString &userText);

    // Waits for a running build to end and takes up its result (tests, benchmarks).
    void waitForBuild();

signals:
    // During a build: how many of the stale notes are done.
    void buildProgress(qsizetype done, qsizetype total);
    // A build ended, the index complete, or failed (see failure()).
    void buildFinished();

private:
    struct Build;

    void startBuild(bool discardIndex);
    void stopBuild();
    // Waits for the build's work to end and lets it go.
    void joinBuild();
    void buildOpenedIndex(const QString &fileName);
    void buildMadeProgress(qsizetype done, qsizetype total);
    void buildEnded(const QString &failure, qsizetype unreadable);
    // Indexes these notes now: changed ones read again, null bookmarks taken out.
    void indexNow(const QHash<QString, Bookmark> &notes);
    Bookmark bookmarkOf(const QString &id);
    // Waits for a search ahead; one that failed replaces the index.
    void finishSearchAhead();

    QString m_fileName;
    // This thread's connection, opened once a build has checked the file.
    std::unique_ptr<SearchIndex> m_index;
    std::shared_ptr<Build> m_build;
    BackgroundJob m_buildJob;
    qsizetype m_unreadable = 0;
    // Notes changed while a build runs: indexed again after it, in case it read them before.
    QHash<QString, Bookmark> m_changedDuringBuild;
    // Changes waiting for the index to open.
    QHash<QString, Bookmark> m_waiting;
    // Every note's bookmark by id, made at the first search and kept up with the changes.
    QHash<QString, Bookmark> m_bookmarks;
    bool m_bookmarksKnown = false;
    // Every indexed note's bookmark by its row, made at the first search after a build.
    // Rows are numbered from 1 without many gaps, so most sit in a vector,
    // looked up without hashing; a row far beyond the notes' count goes to the hash.
    class RowNotes
    {
    public:
        void clear(qsizetype notes);
        void insert(qint64 row, Bookmark b);
        void remove(qint64 row);
        Bookmark value(qint64 row) const
        {
            return row >= 0 && quint64(row) < m_dense.size() ? m_dense[size_t(row)] : m_sparse.value(row);
        }

    private:
        std::vector<Bookmark> m_dense;
        size_t m_denseLimit = 0;
        QHash<qint64, Bookmark> m_sparse;
    };
    RowNotes m_rowNotes;
    bool m_rowsKnown = false;
    QString m_failure;
    Found m_ahead;
    BackgroundJob m_aheadJob;
    std::atomic<bool> m_aheadFailed = false;
};
