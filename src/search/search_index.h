#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

// The full-text index of the notes' texts, kept in an SQLite file of its own.
// It is derived data: a file that is damaged, foreign or of another format is
// replaced by an empty index, which the caller then fills again (isNew()).
class SearchIndex
{
public:
    // How much of an existing file is looked at before it is trusted: all of
    // it, or, for a second connection to a file just checked, its format only.
    enum class Check { Whole, Format };

    // Opens the index in the file, creating it when needed. Throws AppError
    // when the file cannot be created at all.
    explicit SearchIndex(const QString &fileName, Check check = Check::Whole);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // Removes an index file and SQLite's files beside it; nothing when they are missing.
    static void removeFiles(const QString &fileName);

    // True when this open started an empty index: the file was new or replaced.
    bool isNew() const { return m_isNew; }

    // Values the caller keeps with the index, for example what it was built from.
    QString meta(const QString &key) const;
    void setMeta(const QString &key, const QString &value);

    // The texts of the note with the id, in place of any it had, and the
    // stamp that tells later whether they are still the note's.
    // Gives the note's row, by which matchingRows() names it.
    qint64 put(const QString &id, const QString &title, const QString &question, const QString &note,
               const QString &stamp = {});
    // Every indexed note's stamp by its id.
    QHash<QString, QString> stamps() const;
    void remove(const QString &id);
    void clear();
    qsizetype count() const;

    // Changes between these are written together, not one by one; they nest.
    // A change that fails abandons the whole batch, which then keeps none of them.
    void beginBatch();
    void commitBatch();

    // The ids of the notes that match the user's text, best match first
    // (by BM25 rank), at most limit of them when limit >= 0. None for a text
    // with nothing to search for. See SearchMatchExpression().
    QStringList search(const QString &userText, int limit = -1) const;
    // The same notes in no particular order, which is quicker for many.
    QStringList matching(const QString &userText) const;
    // The rows of those notes, quicker still: no id is looked up or made.
    std::vector<qint64> matchingRows(const QString &userText) const;
    // Every note's row and id.
    void forEachRow(const std::function<void(qint64, QStringView)> &visit) const;
    // The row of the note with the id, or 0.
    qint64 rowOf(const QString &id) const;

private:
    struct Statement;
    struct Statements;

    bool open(int flags);
    void closeDatabase();
    bool isUsable(Check check);
    bool prepareStatements();
    void run(sqlite3_stmt *statement);
    void abandonBatch();
    [[noreturn]] void failWriting();
    [[noreturn]] void failReading() const;
    // Steps a statement on: true at a row, false when it is done; throws on a failure.
    bool stepToRow(sqlite3_stmt *statement) const;
    // The statement for the user's text, bound: `plain`, or `withPhrases`
    // when the text holds phrases; null for a text with nothing to search for.
    sqlite3_stmt *query(const QString &userText, Statement &plain, Statement &withPhrases) const;

    QString m_fileName;
    sqlite3 *m_db = nullptr;
    std::unique_ptr<Statements> m_statements;
    int m_batchDepth = 0;
    bool m_isNew = false;
};
