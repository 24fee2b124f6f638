/*
 * Maintains the search index rows for document rows on SQLite or PostgreSQL: one T_SearchText row
 * per document, plus a token row and a name-gram row kept in FTS5 tables on SQLite and in tsvector
 * tables on PostgreSQL. Every entry is keyed by the document's FileID, which is the FTS rowid on
 * SQLite. store and storeName write entries, forget and removeOrphans drop them, and
 * updateWatermark records how far every row is known to have an entry. None of these opens a
 * transaction; each statement runs in whatever transaction the caller holds.
 */
#include "search/SearchIndex.h"

#include "data/Db.h"
#include "search/SearchTokens.h"

namespace {

// tsvector and tsquery input text: each lexeme in single quotes, quotes and backslashes escaped. The tokens
// never hold either, but the escape keeps any value a valid literal.
QString quoteLexeme(const QString& token)
{
    QString t = token;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// PostgreSQL refuses a tsvector above 1 MB; tokens past this many bytes are left out (the text stays whole, but a
// query needing one of them finds nothing).
constexpr int kMaxTokenBytes = 900000;

// Builds the space-separated token list, quoting each token for PostgreSQL's tsvector input. The
// running byte count adds one separator byte per token, the first included, and the first token
// that passes the cap ends the list, so later, shorter tokens are dropped too. For example,
// PostgreSQL tokens "ab" and "cd" count 5 and then 10 bytes.
QString joinTokens(const QStringList& tokens, bool postgres)
{
    QString out;
    int bytes = 0;
    for (const QString& t : tokens) {
        const QString item = postgres ? quoteLexeme(t) : t;
        bytes += item.toUtf8().size() + 1;
        if (bytes > kMaxTokenBytes)
            break;
        if (!out.isEmpty())
            out += QLatin1Char(' ');
        out += item;
    }
    return out;
}

// The name's tokens come first and the key's tokens follow; a key token already produced by the
// name is skipped.
QStringList nameTokens(const QString& name, const QString& key)
{
    QStringList tokens = SearchTokens::nameTokens(name);
    for (const QString& t : SearchTokens::nameTokens(key)) {
        if (!tokens.contains(t))
            tokens << t;
    }
    return tokens;
}

// A null QString would be bound as NULL; the text columns are NOT NULL.
QString notNull(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// Always returns false, so a caller can write "return failed(...)"; a null error pointer is
// allowed.
bool failed(Db& db, QString* error, const QString& what)
{
    if (error)
        *error = what + QStringLiteral(": ") + db.lastError();
    return false;
}

// On PostgreSQL a document's rows go in one statement: every statement costs the driver three round trips
// (prepare, execute, deallocate), and six statements a document made the indexer about 15% slower than two.
bool removeEntry(Db& db, qint64 fileId, QString* error)
{
    // The data-modifying CTEs run all three deletes, even though the outer statement reads neither
    // CTE.
    if (db.kind() == DbKind::Postgres) {
        if (!db.run(QStringLiteral("WITH t AS (DELETE FROM T_SearchToken WHERE FileID = ?), n AS (DELETE FROM"
                                   " T_SearchName WHERE FileID = ?) DELETE FROM T_SearchText WHERE FileID = ?"),
                    {fileId, fileId, fileId}))
            return failed(db, error, QStringLiteral("cannot remove the indexed text"));
        return true;
    }
    // Any kind other than PostgreSQL takes this path: three statements, with the FTS tables
    // addressed by rowid, which equals FileID.
    if (!db.run(QStringLiteral("DELETE FROM T_SearchText WHERE FileID = ?"), {fileId}))
        return failed(db, error, QStringLiteral("cannot remove the indexed text"));
    if (!db.run(QStringLiteral("DELETE FROM T_SearchFts WHERE rowid = ?"), {fileId}) ||
        !db.run(QStringLiteral("DELETE FROM T_SearchNameFts WHERE rowid = ?"), {fileId}))
        return failed(db, error, QStringLiteral("cannot remove the index tokens"));
    return true;
}

} // namespace

// Removes the old entry and then inserts the new one, so calling this again for the same row
// replaces its entry. If the insert fails after the delete, the entry stays removed unless the
// caller rolls back.
bool SearchIndex::store(Db& db, const Entry& e, QString* error)
{
    if (!removeEntry(db, e.fileId, error))
        return false;
    // The body is cut before it is tokenised, so TextChars, Body and the tokens all describe the
    // same truncated text.
    const QString body = e.body.left(kMaxBodyChars);
    const bool pg = db.kind() == DbKind::Postgres;
    const QString tokens = joinTokens(SearchTokens::contentTokens(body), pg);
    const QString grams = joinTokens(nameTokens(e.fileName, e.fileKey), pg);
    const QVariantList values{e.fileId,     notNull(e.fileName), notNull(e.fileKey),  e.sourceTime,
                              int(e.state), notNull(e.note),     qint64(body.size()), notNull(body)};
    if (pg) {
        // The bind order is FileID and tokens, FileID and grams, then the eight T_SearchText
        // values, which matches the placeholders from left to right.
        if (!db.run(QStringLiteral("WITH t AS (INSERT INTO T_SearchToken(FileID, Tokens) VALUES(?, ?::tsvector)),"
                                   " n AS (INSERT INTO T_SearchName(FileID, NameGrams) VALUES(?, ?::tsvector))"
                                   " INSERT INTO T_SearchText(FileID, FileName, FileKey, SourceTime, State, Note,"
                                   " TextChars, Body) VALUES(?,?,?,?,?,?,?,?)"),
                    QVariantList{e.fileId, notNull(tokens), e.fileId, notNull(grams)} + values))
            return failed(db, error, QStringLiteral("cannot store the indexed text"));
        return true;
    }
    if (!db.run(QStringLiteral("INSERT INTO T_SearchText(FileID, FileName, FileKey, SourceTime, State, Note,"
                               " TextChars, Body) VALUES(?,?,?,?,?,?,?,?)"),
                values) ||
        !db.run(QStringLiteral("INSERT INTO T_SearchFts(rowid, Tokens) VALUES(?, ?)"), {e.fileId, notNull(tokens)}) ||
        !db.run(QStringLiteral("INSERT INTO T_SearchNameFts(rowid, Grams) VALUES(?, ?)"), {e.fileId, notNull(grams)}))
        return failed(db, error, QStringLiteral("cannot store the indexed text"));
    return true;
}

// Uses UPDATE only. On PostgreSQL, a row with no entry is matched by nothing and the call still
// succeeds.
bool SearchIndex::storeName(Db& db, qint64 fileId, const QString& fileName, const QString& fileKey, QString* error)
{
    const bool pg = db.kind() == DbKind::Postgres;
    const QString grams = joinTokens(nameTokens(fileName, fileKey), pg);
    if (pg) {
        if (!db.run(QStringLiteral("UPDATE T_SearchText SET FileName = ?, FileKey = ? WHERE FileID = ?"),
                    {notNull(fileName), notNull(fileKey), fileId}) ||
            !db.run(QStringLiteral("UPDATE T_SearchName SET NameGrams = ?::tsvector WHERE FileID = ?"),
                    {notNull(grams), fileId}))
            return failed(db, error, QStringLiteral("cannot store the indexed name"));
        return true;
    }
    // The FTS5 name row is replaced by a delete and an insert on its rowid, not updated in place.
    if (!db.run(QStringLiteral("UPDATE T_SearchText SET FileName = ?, FileKey = ? WHERE FileID = ?"),
                {notNull(fileName), notNull(fileKey), fileId}) ||
        !db.run(QStringLiteral("DELETE FROM T_SearchNameFts WHERE rowid = ?"), {fileId}) ||
        !db.run(QStringLiteral("INSERT INTO T_SearchNameFts(rowid, Grams) VALUES(?, ?)"), {fileId, notNull(grams)}))
        return failed(db, error, QStringLiteral("cannot store the indexed name"));
    return true;
}

// Stops at the first failure; rows removed before it stay removed unless the caller rolls back.
bool SearchIndex::forget(Db& db, const QList<qint64>& fileIds, QString* error)
{
    for (qint64 id : fileIds) {
        if (!removeEntry(db, id, error))
            return false;
    }
    return true;
}

// The rows text is pasted into each IN(...) unchanged, so it must be a complete subquery. The
// T_SearchText delete is always first.
QStringList SearchIndex::forgetStatements(Db& db, const QString& rows)
{
    if (!SearchSchema::exists(db))
        return {};
    QStringList statements{QStringLiteral("DELETE FROM T_SearchText WHERE FileID IN(") + rows + QLatin1Char(')')};
    if (db.kind() == DbKind::Sqlite) {
        statements << QStringLiteral("DELETE FROM T_SearchFts WHERE rowid IN(") + rows + QLatin1Char(')')
                   << QStringLiteral("DELETE FROM T_SearchNameFts WHERE rowid IN(") + rows + QLatin1Char(')');
    } else {
        statements << QStringLiteral("DELETE FROM T_SearchToken WHERE FileID IN(") + rows + QLatin1Char(')')
                   << QStringLiteral("DELETE FROM T_SearchName WHERE FileID IN(") + rows + QLatin1Char(')');
    }
    return statements;
}

bool SearchIndex::forgetDeleted(Db& db, const QList<qint64>& fileIds, QString* error)
{
    // An empty list or a database with no index tables returns true without running any statement.
    return fileIds.isEmpty() || !SearchSchema::exists(db) || forget(db, fileIds, error);
}

bool SearchIndex::nameChanged(Db& db, qint64 fileId, QString* error)
{
    if (!SearchSchema::exists(db))
        return true;
    // The join selects a row only if it already has an entry; a row without one returns true below
    // and is left for the indexer.
    QSqlQuery q = db.exec(QStringLiteral("SELECT f.FileName, COALESCE(f.FileKey, '') FROM T_FileInfo f JOIN"
                                         " T_SearchText s ON s.FileID = f.ID WHERE f.ID = ?"),
                          {fileId});
    if (!q.isActive())
        return failed(db, error, QStringLiteral("cannot read the indexed name"));
    if (!q.next())
        return true;
    const QString name = q.value(0).toString();
    const QString key = q.value(1).toString();
    // The result set is released before storeName runs its own statements on the same connection.
    q.finish();
    return storeName(db, fileId, name, key, error);
}

qint64 SearchIndex::removeOrphans(Db& db, QString* error)
{
    const QString orphans = QStringLiteral("SELECT s.FileID FROM T_SearchText s WHERE NOT EXISTS"
                                           " (SELECT 1 FROM T_FileInfo f WHERE f.ID = s.FileID)");
    // All orphan ids are collected and the query is finished before any delete runs.
    QSqlQuery q = db.exec(orphans);
    if (!q.isActive()) {
        failed(db, error, QStringLiteral("cannot look for removed documents"));
        return -1;
    }
    QList<qint64> ids;
    while (q.next())
        ids << q.value(0).toLongLong();
    q.finish();
    if (!ids.isEmpty() && !forget(db, ids, error))
        return -1;
    return ids.size();
}

bool SearchIndex::updateWatermark(Db& db, QString* error)
{
    bool ok = false;
    // The watermark is the id just below the first row with no entry. For example, ids 1 to 10
    // with id 7 missing give 6.
    const QVariant firstMissing = db.scalar(QStringLiteral("SELECT MIN(f.ID) FROM T_FileInfo f WHERE NOT EXISTS"
                                                           " (SELECT 1 FROM T_SearchText s WHERE s.FileID = f.ID)"),
                                            {}, &ok);
    if (!ok)
        return failed(db, error, QStringLiteral("cannot read the index state"));
    qint64 mark = 0;
    if (!firstMissing.isNull()) {
        mark = firstMissing.toLongLong() - 1;
    } else {
        // When no row lacks an entry, the mark is the highest id, or 0 for an empty table.
        mark = db.scalar(QStringLiteral("SELECT COALESCE(MAX(ID), 0) FROM T_FileInfo"), {}, &ok).toLongLong();
        if (!ok)
            return failed(db, error, QStringLiteral("cannot read the index state"));
    }
    // The single 'names' row is replaced by a delete and an insert, which works on both databases.
    if (!db.run(QStringLiteral("DELETE FROM T_SearchState WHERE Name = 'names'")) ||
        !db.run(QStringLiteral("INSERT INTO T_SearchState(Name, Value) VALUES('names', ?)"), {mark}))
        return failed(db, error, QStringLiteral("cannot store the index state"));
    return true;
}
