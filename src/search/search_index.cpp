#include "search_index.h"

#include "app_error.h"
#include "file_io.h"
#include "search_query.h"
#include "text_folding.h"
#include "translate.h"
#include "unique_fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Marks the file as this program's index ("RvSx"); the version changes with the tables or the folding.
constexpr int ApplicationId = 0x52765378;
constexpr int FormatVersion = 3;

const char *const TablesSql =
    "CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL) WITHOUT ROWID;"
    // The full-text table has no index of its own on a column, so note ids map to its rows here.
    // Each note's stamp tells whether its texts changed since they were indexed.
    "CREATE TABLE ids(id TEXT NOT NULL UNIQUE, stamp TEXT NOT NULL DEFAULT '');"
    // Without word positions the index is smaller and a search through many
    // notes a few times quicker; phrases are checked on the texts found instead.
    "CREATE VIRTUAL TABLE notes USING fts5(title, question, note, "
    "tokenize='unicode61 remove_diacritics 2', detail=column);";

void bindText(sqlite3_stmt *statement, int index, const QString &text)
{
    const QByteArray utf8 = text.toUtf8();
    sqlite3_bind_text64(statement, index, utf8.constData(), sqlite3_uint64(utf8.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
}

QString columnText(sqlite3_stmt *statement, int column)
{
    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(statement, column));
}

// gather_rows(rows, rowid): appends each row to the vector bound as `rows`,
// which only this program's code can bind.
const char *const GatheredRows = "ravelstock-rows";

void gatherRow(sqlite3_context *, int, sqlite3_value **values)
{
    if (auto *rows = static_cast<std::vector<qint64> *>(sqlite3_value_pointer(values[0], GatheredRows)))
        rows->push_back(sqlite3_value_int64(values[1]));
}

void gatherEnd(sqlite3_context *context)
{
    sqlite3_result_null(context);
}

// phrases_in(title, question, note, phrases): whether each phrase, a line
// of folded words, stands in one of the three texts, its words next to each other.
void phrasesIn(sqlite3_context *context, int, sqlite3_value **values)
{
    const auto text = [values](int i) {
        return QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_value_text(values[i])),
                                 sqlite3_value_bytes(values[i]));
    };
    QStringList columns[3];
    bool read[3] = {};
    for (const QString &line : text(3).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList phrase = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool found = false;
        for (int c = 0; c < 3 && !found; ++c) {
            if (!read[c]) {
                columns[c] = SearchWords(text(c));
                read[c] = true;
            }
            found = ContainsPhrase(columns[c], phrase);
        }
        if (!found) {
            sqlite3_result_int(context, 0);
            return;
        }
    }
    sqlite3_result_int(context, 1);
}

// Leaves a cached statement ready for its next use, whatever happened in this one.
class Use
{
public:
    explicit Use(sqlite3_stmt *statement) : m_statement(statement) { }
    ~Use()
    {
        sqlite3_reset(m_statement);
        sqlite3_clear_bindings(m_statement);
    }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

private:
    sqlite3_stmt *m_statement;
};

} // namespace

struct SearchIndex::Statement
{
    sqlite3_stmt *handle = nullptr;
    ~Statement() { sqlite3_finalize(handle); }
};

struct SearchIndex::Statements
{
    Statement getMeta, setMeta, findRow, addRow, setStamp, removeRow, addText, removeText, clearIds, clearTexts, count,
        stamps, search, matching, matchingRows, rows, searchPhrases, matchingPhrases, matchingRowsPhrases;
};

SearchIndex::SearchIndex(const QString &fileName, Check check) : m_fileName(fileName)
{
    if (QFileInfo(fileName).isFile() && open(SQLITE_OPEN_READWRITE) && isUsable(check))
        return;
    // Derived data: whatever stands in the way is put aside and the index starts empty.
    closeDatabase();
    removeFiles(fileName);
    m_isNew = true;
    const QByteArray schema = "BEGIN; PRAGMA application_id = " + QByteArray::number(ApplicationId)
        + "; PRAGMA user_version = " + QByteArray::number(FormatVersion) + "; " + TablesSql + "COMMIT;";
    if (!open(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)
        || sqlite3_exec(m_db, schema.constData(), nullptr, nullptr, nullptr) != SQLITE_OK || !prepareStatements()) {
        const QString reason = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString();
        closeDatabase();
        throw AppError(Tr("The search index \"%1\" cannot be created: %2. Check that its folder can be written.")
                           .arg(QDir::toNativeSeparators(fileName), reason));
    }
}

void SearchIndex::removeFiles(const QString &fileName)
{
    for (const char *suffix : {"", "-journal", "-wal", "-shm"})
        QFile::remove(fileName + QLatin1String(suffix));
}

SearchIndex::~SearchIndex()
{
    closeDatabase();
}

bool SearchIndex::open(int flags)
{
    const QByteArray name = QFile::encodeName(m_fileName);
    // The index holds every note's text: the file is the owner's alone, and
    // SQLite gives its -wal and -shm files the same mode.
    const int create = flags & SQLITE_OPEN_CREATE ? O_CREAT : 0;
    const UniqueFd fd(
        ::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | create, PrivateFileMode));
    if (fd) {
        struct stat info;
        if (::fstat(fd.get(), &info) == 0 && S_ISREG(info.st_mode))
            ::fchmod(fd.get(), PrivateFileMode);
    }
    if (sqlite3_open_v2(name.constData(), &m_db, flags | SQLITE_OPEN_NOFOLLOW, nullptr) != SQLITE_OK)
        return false;
    // The file may come from anywhere: its schema may not run code of its own.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_busy_timeout(m_db, 2000);
    sqlite3_create_function_v2(m_db, "gather_rows", 2, SQLITE_UTF8 | SQLITE_DIRECTONLY, nullptr, nullptr, gatherRow,
                               gatherEnd, nullptr);
    sqlite3_create_function_v2(m_db, "phrases_in", 4, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr,
                               phrasesIn, nullptr, nullptr, nullptr);
    // The index of a large collection runs to hundreds of megabytes: with
    // SQLite's 2 MB default each search would read its pages from the file
    // again. The cache grows only as far as pages are read.
    // Write-ahead logging lets a search read while a rebuild on another
    // connection writes. Nothing is synced: the index is derived, and one that
    // a crash of the machine damages is found out at the next start and built again.
    return sqlite3_exec(m_db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = OFF; PRAGMA cache_size = -65536",
                        nullptr, nullptr, nullptr)
        == SQLITE_OK;
}

void SearchIndex::closeDatabase()
{
    m_statements.reset();
    // Rolls back a batch left open by a failure.
    sqlite3_close_v2(m_db);
    m_db = nullptr;
}

bool SearchIndex::isUsable(Check check)
{
    const auto intPragma = [this](const char *sql) {
        sqlite3_stmt *statement = nullptr;
        int value = -1;
        if (sqlite3_prepare_v2(m_db, sql, -1, &statement, nullptr) == SQLITE_OK
            && sqlite3_step(statement) == SQLITE_ROW)
            value = sqlite3_column_int(statement, 0);
        sqlite3_finalize(statement);
        return value;
    };
    if (intPragma("PRAGMA application_id") != ApplicationId || intPragma("PRAGMA user_version") != FormatVersion)
        return false;
    if (check == Check::Format)
        return prepareStatements();
    sqlite3_stmt *quickCheck = nullptr;
    bool ok = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &quickCheck, nullptr) == SQLITE_OK
        && sqlite3_step(quickCheck) == SQLITE_ROW && columnText(quickCheck, 0) == QLatin1String("ok");
    sqlite3_finalize(quickCheck);
    if (!ok || !prepareStatements())
        return false;
    // A trial search proves the full-text table is one.
    try {
        search(QStringLiteral("a"), 1);
        count();
    } catch (const AppError &) {
        return false;
    }
    return true;
}

bool SearchIndex::prepareStatements()
{
    auto statements = std::make_unique<Statements>();
    const std::pair<Statement *, const char *> sql[] = {
        {&statements->getMeta, "SELECT value FROM meta WHERE key = ?1"},
        {&statements->setMeta, "INSERT OR REPLACE INTO meta(key, value) VALUES(?1, ?2)"},
        {&statements->findRow, "SELECT rowid FROM ids WHERE id = ?1"},
        {&statements->addRow, "INSERT INTO ids(id, stamp) VALUES(?1, ?2)"},
        {&statements->setStamp, "UPDATE ids SET stamp = ?2 WHERE rowid = ?1"},
        {&statements->removeRow, "DELETE FROM ids WHERE rowid = ?1"},
        {&statements->addText, "INSERT INTO notes(rowid, title, question, note) VALUES(?1, ?2, ?3, ?4)"},
        {&statements->removeText, "DELETE FROM notes WHERE rowid = ?1"},
        {&statements->clearIds, "DELETE FROM ids"},
        {&statements->clearTexts, "DELETE FROM notes"},
        {&statements->count, "SELECT count(*) FROM ids"},
        {&statements->stamps, "SELECT id, stamp FROM ids"},
        // Titles weigh most, then questions; equal ranks keep the order the notes were added in.
        {&statements->search,
         "SELECT ids.id FROM notes JOIN ids ON ids.rowid = notes.rowid WHERE notes MATCH ?1 "
         "ORDER BY bm25(notes, 4.0, 2.0, 1.0), notes.rowid LIMIT ?2"},
        {&statements->matching, "SELECT ids.id FROM notes JOIN ids ON ids.rowid = notes.rowid WHERE notes MATCH ?1"},
        // Rows gathered by SQLite itself: one step instead of one per note found.
        {&statements->matchingRows, "SELECT gather_rows(?4, rowid) FROM notes WHERE notes MATCH ?1"},
        {&statements->searchPhrases,
         "SELECT ids.id FROM notes JOIN ids ON ids.rowid = notes.rowid WHERE notes MATCH ?1 "
         "AND phrases_in(title, question, note, ?3) ORDER BY bm25(notes, 4.0, 2.0, 1.0), notes.rowid LIMIT ?2"},
        {&statements->matchingPhrases,
         "SELECT ids.id FROM notes JOIN ids ON ids.rowid = notes.rowid "
         "WHERE notes MATCH ?1 AND phrases_in(title, question, note, ?3)"},
        {&statements->matchingRowsPhrases,
         "SELECT gather_rows(?4, rowid) FROM notes WHERE notes MATCH ?1 AND phrases_in(title, question, note, ?3)"},
        {&statements->rows, "SELECT rowid, id FROM ids"},
    };
    for (const auto &[statement, text] : sql) {
        if (sqlite3_prepare_v3(m_db, text, -1, SQLITE_PREPARE_PERSISTENT, &statement->handle, nullptr) != SQLITE_OK)
            return false;
    }
    m_statements = std::move(statements);
    return true;
}

void SearchIndex::failWriting()
{
    const QString reason = QString::fromUtf8(sqlite3_errmsg(m_db));
    abandonBatch();
    throw AppError(
        Tr("The search index \"%1\" cannot be written: %2.").arg(QDir::toNativeSeparators(m_fileName), reason));
}

void SearchIndex::abandonBatch()
{
    // A failed change ends the batch it was part of: none of the batch is kept.
    if (m_batchDepth > 0) {
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        m_batchDepth = 0;
    }
}

void SearchIndex::failReading() const
{
    throw AppError(Tr("The search index \"%1\" cannot be read: %2.")
                       .arg(QDir::toNativeSeparators(m_fileName), QString::fromUtf8(sqlite3_errmsg(m_db))));
}

void SearchIndex::run(sqlite3_stmt *statement)
{
    Use use(statement);
    if (sqlite3_step(statement) != SQLITE_DONE)
        failWriting();
}

bool SearchIndex::stepToRow(sqlite3_stmt *statement) const
{
    const int rc = sqlite3_step(statement);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        failReading();
    return rc == SQLITE_ROW;
}

QString SearchIndex::meta(const QString &key) const
{
    sqlite3_stmt *statement = m_statements->getMeta.handle;
    Use use(statement);
    bindText(statement, 1, key);
    return stepToRow(statement) ? columnText(statement, 0) : QString();
}

void SearchIndex::setMeta(const QString &key, const QString &value)
{
    sqlite3_stmt *statement = m_statements->setMeta.handle;
    bindText(statement, 1, key);
    bindText(statement, 2, value);
    run(statement);
}

qint64 SearchIndex::rowOf(const QString &id) const
{
    sqlite3_stmt *statement = m_statements->findRow.handle;
    Use use(statement);
    bindText(statement, 1, id);
    return stepToRow(statement) ? sqlite3_column_int64(statement, 0) : 0;
}

qint64 SearchIndex::put(const QString &id, const QString &title, const QString &question, const QString &note,
                        const QString &stamp)
{
    beginBatch();
    try {
        qint64 row = rowOf(id);
        if (row != 0) {
            sqlite3_bind_int64(m_statements->removeText.handle, 1, row);
            run(m_statements->removeText.handle);
            sqlite3_bind_int64(m_statements->setStamp.handle, 1, row);
            bindText(m_statements->setStamp.handle, 2, stamp);
            run(m_statements->setStamp.handle);
        } else {
            bindText(m_statements->addRow.handle, 1, id);
            bindText(m_statements->addRow.handle, 2, stamp);
            run(m_statements->addRow.handle);
            row = sqlite3_last_insert_rowid(m_db);
        }
        sqlite3_stmt *statement = m_statements->addText.handle;
        sqlite3_bind_int64(statement, 1, row);
        bindText(statement, 2, FoldForSearch(title));
        bindText(statement, 3, FoldForSearch(question));
        bindText(statement, 4, FoldForSearch(note));
        run(statement);
        commitBatch();
        return row;
    } catch (...) {
        abandonBatch();
        throw;
    }
}

void SearchIndex::remove(const QString &id)
{
    beginBatch();
    try {
        if (const qint64 row = rowOf(id); row != 0) {
            sqlite3_bind_int64(m_statements->removeText.handle, 1, row);
            run(m_statements->removeText.handle);
            sqlite3_bind_int64(m_statements->removeRow.handle, 1, row);
            run(m_statements->removeRow.handle);
        }
    } catch (...) {
        abandonBatch();
        throw;
    }
    commitBatch();
}

void SearchIndex::clear()
{
    beginBatch();
    try {
        run(m_statements->clearTexts.handle);
        run(m_statements->clearIds.handle);
    } catch (...) {
        abandonBatch();
        throw;
    }
    commitBatch();
}

qsizetype SearchIndex::count() const
{
    sqlite3_stmt *statement = m_statements->count.handle;
    Use use(statement);
    if (sqlite3_step(statement) != SQLITE_ROW)
        failReading();
    return qsizetype(sqlite3_column_int64(statement, 0));
}

QHash<QString, QString> SearchIndex::stamps() const
{
    sqlite3_stmt *statement = m_statements->stamps.handle;
    Use use(statement);
    QHash<QString, QString> stamps;
    while (stepToRow(statement))
        stamps.insert(columnText(statement, 0), columnText(statement, 1));
    return stamps;
}

void SearchIndex::beginBatch()
{
    if (m_batchDepth == 0 && sqlite3_exec(m_db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
        failWriting();
    ++m_batchDepth;
}

void SearchIndex::commitBatch()
{
    // After a failed change the batch is already over.
    if (m_batchDepth == 0 || --m_batchDepth > 0)
        return;
    if (sqlite3_exec(m_db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        m_batchDepth = 1;
        failWriting();
    }
}

sqlite3_stmt *SearchIndex::query(const QString &userText, Statement &plain, Statement &withPhrases) const
{
    const QString expression = SearchMatchExpression(userText);
    if (expression.isEmpty())
        return nullptr;
    const QList<QStringList> phrases = SearchPhrases(userText);
    sqlite3_stmt *statement = phrases.isEmpty() ? plain.handle : withPhrases.handle;
    bindText(statement, 1, expression);
    if (!phrases.isEmpty()) {
        QStringList lines;
        for (const QStringList &phrase : phrases)
            lines.append(phrase.join(QLatin1Char(' ')));
        bindText(statement, 3, lines.join(QLatin1Char('\n')));
    }
    return statement;
}

QStringList SearchIndex::search(const QString &userText, int limit) const
{
    sqlite3_stmt *statement = query(userText, m_statements->search, m_statements->searchPhrases);
    if (!statement)
        return {};
    Use use(statement);
    sqlite3_bind_int(statement, 2, limit < 0 ? -1 : limit);
    QStringList ids;
    while (stepToRow(statement))
        ids.append(columnText(statement, 0));
    return ids;
}

QStringList SearchIndex::matching(const QString &userText) const
{
    sqlite3_stmt *statement = query(userText, m_statements->matching, m_statements->matchingPhrases);
    if (!statement)
        return {};
    Use use(statement);
    QStringList ids;
    while (stepToRow(statement))
        ids.append(columnText(statement, 0));
    return ids;
}

std::vector<qint64> SearchIndex::matchingRows(const QString &userText) const
{
    sqlite3_stmt *statement = query(userText, m_statements->matchingRows, m_statements->matchingRowsPhrases);
    if (!statement)
        return {};
    Use use(statement);
    std::vector<qint64> rows;
    sqlite3_bind_pointer(statement, 4, &rows, GatheredRows, nullptr);
    while (stepToRow(statement)) { }
    return rows;
}

void SearchIndex::forEachRow(const std::function<void(qint64, QStringView)> &visit) const
{
    sqlite3_stmt *statement = m_statements->rows.handle;
    Use use(statement);
    while (stepToRow(statement)) {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, 1));
        visit(sqlite3_column_int64(statement, 0), QString::fromUtf8(text, sqlite3_column_bytes(statement, 1)));
    }
}
