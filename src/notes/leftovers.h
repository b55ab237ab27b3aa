#pragma once

#include "background_work.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
#include <vector>

// What a crash, a kill or a full disk leaves of the program's own writes in
// the collection: the temporary twin of a file being replaced
// ("<name>.new-XXXXXX", as large as the file), the hidden previous backup
// on its way out (".<backup>.old"), and the content files of notes that no
// table or journal names any more. Nothing else removes them, so they are
// tidied after each start, in the background: listing a data folder of 100,000
// notes alone takes longer than the start may wait.

struct LeftoversTidy
{
    QString dataFolder;
    QString appFolder;
    // Only what was last changed before this time (ns since the epoch) is a
    // leftover: the program's own writes since the start are not.
    qint64 olderThanNs = 0;
    // Every note's PackedUniqueId, when the tables were read whole: content
    // files of no note among them are removed. Without them (a table read
    // from its backup, a journal read only up to its damage), or while a
    // table or journal kept aside for the user is there, they all stay.
    std::optional<std::vector<quint64>> noteIds;
};

struct LeftoversTidied
{
    qsizetype removed = 0;
    // Leftovers that might be the only copy of something, under their new names.
    QStringList keptAside;
};

// Tidies the data folder and the collection folder. A temporary table is
// kept aside (as "<table>.interrupted-<time>") when the table is missing, or
// when it is newer and larger than the table; a note's temporary text when
// the note's file is missing. Every other temporary file is removed. Stops
// early once `stop` is asked. Never throws: what cannot be removed stays.
LeftoversTidied TidyLeftovers(LeftoversTidy tidy, std::stop_token stop);

// Runs TidyLeftovers in the background; the result comes back to the
// context's thread. Stopping, or destroying it, asks the work to stop and
// waits a bounded time; no result comes after that.
class LeftoversWorker
{
public:
    LeftoversWorker() = default;
    ~LeftoversWorker();
    LeftoversWorker(const LeftoversWorker &) = delete;
    LeftoversWorker &operator=(const LeftoversWorker &) = delete;

    void start(LeftoversTidy tidy, QObject *context, std::function<void(const LeftoversTidied &)> done);
    void stop();
    // Waits for the work and delivers its result now (tests, benchmarks).
    void finish();

private:
    struct State;
    std::shared_ptr<State> m_state;
    BackgroundJob m_job;
};
