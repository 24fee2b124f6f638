#include "search/SearchSchema.h"

#include "data/Db.h"

#include <QSqlQuery>

namespace {

QStringList statements(const Db& db)
{
    const QString dt = db.dialect().dateTimeType();
    const QString common = QStringLiteral("CREATE TABLE IF NOT EXISTS T_SearchText (FileID BIGINT PRIMARY KEY,"
                                          " FileName TEXT NOT NULL DEFAULT '', FileKey TEXT NOT NULL DEFAULT '',"
                                          " SourceTime ") +
                           dt +
                           QStringLiteral(", State INTEGER NOT NULL DEFAULT 0, Note TEXT NOT NULL DEFAULT '',"
                                          " TextChars BIGINT NOT NULL DEFAULT 0, Body TEXT NOT NULL DEFAULT ''%1)");
    const QString state =
        QStringLiteral("CREATE TABLE IF NOT EXISTS T_SearchState (Name TEXT PRIMARY KEY, Value BIGINT NOT NULL)");
    if (db.kind() == DbKind::Postgres) {
        // The tokens and the name grams have narrow tables of their own: a search for a common token or name
        // fetches tens of thousands of candidate ids, and rows of T_SearchText carry the text (a page or more each).
        return {common.arg(QString()),
                state,
                QStringLiteral("CREATE TABLE IF NOT EXISTS T_SearchToken (FileID BIGINT PRIMARY KEY,"
                               " Tokens TSVECTOR NOT NULL DEFAULT ''::tsvector)"),
                QStringLiteral("CREATE TABLE IF NOT EXISTS T_SearchName (FileID BIGINT PRIMARY KEY,"
                               " NameGrams TSVECTOR NOT NULL DEFAULT ''::tsvector)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_searchtoken_tokens ON T_SearchToken USING GIN (Tokens)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_searchname_grams ON T_SearchName USING GIN (NameGrams)")};
    }
    // Tokens are written space-separated and hold no ASCII punctuation, so the ascii tokenizer keeps each whole.
    // Phrases are rechecked against Body, so the index needs no positions.
    return {common.arg(QString()), state,
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS T_SearchFts USING fts5(Tokens, tokenize='ascii',"
                           " detail=none)"),
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS T_SearchNameFts USING fts5(Grams, tokenize='ascii',"
                           " detail=none)")};
}

bool failed(Db& db, QString* error, const QString& what)
{
    if (error)
        *error = what + QStringLiteral(": ") + db.lastError();
    return false;
}

// Indexes made before the tokens and the name grams had tables of their own kept them in T_SearchText: they move
// over once. The moved column's bytes stay in the rows until the indexer writes them again (or VACUUM FULL).
bool moveOutOfText(Db& db, const QString& column, const QString& table, QString* error)
{
    bool ok = false;
    const QVariant old = db.scalar(QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_attribute WHERE attrelid ="
                                                  " 't_searchtext'::regclass AND attname = ? AND NOT attisdropped"),
                                   {column.toLower()}, &ok);
    if (!ok)
        return failed(db, error, QStringLiteral("cannot read the search index's layout"));
    if (old.toInt() == 0)
        return true;
    // Repeating both after a failure between them is harmless, so they need no transaction of their own (ensure
    // may run inside the installation's).
    if (!db.run(QStringLiteral("INSERT INTO %1(FileID, %2) SELECT FileID, %2 FROM T_SearchText ON CONFLICT (FileID)"
                               " DO NOTHING")
                    .arg(table, column)) ||
        !db.run(QStringLiteral("ALTER TABLE T_SearchText DROP COLUMN %1").arg(column)))
        return failed(db, error, QStringLiteral("cannot move the search index to its new tables"));
    return true;
}

bool tuneStatistics(Db& db, QString* error)
{
    // Token statistics make the planner pick a sequential scan for a common token, reading and unpacking every
    // row's token vector; without them it assumes a selective match and goes through the GIN index, which costs
    // little either way. Changed once (ALTER TABLE locks the table), and before an old index's tokens move in, so
    // that no automatic ANALYZE of the moved rows comes first.
    const std::pair<const char*, const char*> columns[] = {{"t_searchtoken", "tokens"}, {"t_searchname", "namegrams"}};
    for (const auto& [table, column] : columns) {
        bool ok = false;
        const QVariant target = db.scalar(QStringLiteral("SELECT attstattarget FROM pg_catalog.pg_attribute WHERE"
                                                         " attrelid = ?::regclass AND attname = ?"),
                                          {QString::fromLatin1(table), QString::fromLatin1(column)}, &ok);
        if (!ok || target.isNull())
            return failed(db, error, QStringLiteral("cannot read the search index's layout"));
        if (target.toInt() != 0 && !db.run(QStringLiteral("ALTER TABLE %1 ALTER COLUMN %2 SET STATISTICS 0")
                                               .arg(QLatin1String(table), QLatin1String(column))))
            return failed(db, error, QStringLiteral("cannot tune the search index"));
    }
    return true;
}

// A content search reads every candidate's text to recheck it. The texts are kept compressed in their rows
// (storage "main"): the default moves any text still over 2 KB after compression out to the TOAST table, and
// fetching it from there cost more than the recheck. Compressed with lz4 where the server has it, which unpacks
// several times faster than the default. Rows keep the layout they were written with; the indexer's rewrites
// move them over.
bool tuneTextStorage(Db& db, QString* error)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT a.attstorage = 'm', a.attcompression = 'l', EXISTS (SELECT 1 FROM"
                                         " pg_catalog.pg_settings WHERE name = 'default_toast_compression' AND 'lz4' ="
                                         " ANY(enumvals)) FROM pg_catalog.pg_attribute a WHERE a.attrelid ="
                                         " 't_searchtext'::regclass AND a.attname = 'body'"));
    if (!q.isActive() || !q.next())
        return failed(db, error, QStringLiteral("cannot read the search index's layout"));
    const bool inRow = q.value(0).toBool();
    const bool compressionSettled = q.value(1).toBool() || !q.value(2).toBool(); // lz4 already, or not offered
    q.finish();
    if ((!inRow && !db.run(QStringLiteral("ALTER TABLE T_SearchText ALTER COLUMN Body SET STORAGE MAIN"))) ||
        (!compressionSettled &&
         !db.run(QStringLiteral("ALTER TABLE T_SearchText ALTER COLUMN Body SET COMPRESSION lz4"))))
        return failed(db, error, QStringLiteral("cannot tune the search index"));
    return true;
}

} // namespace

namespace SearchSchema {

bool ensure(Db& db, QString* error)
{
    for (const QString& sql : statements(db)) {
        if (!db.run(sql)) {
            if (error)
                *error = QStringLiteral("cannot create the search index: ") + db.lastError();
            return false;
        }
    }
    return db.kind() != DbKind::Postgres ||
           (tuneStatistics(db, error) &&
            moveOutOfText(db, QStringLiteral("Tokens"), QStringLiteral("T_SearchToken"), error) &&
            moveOutOfText(db, QStringLiteral("NameGrams"), QStringLiteral("T_SearchName"), error) &&
            tuneTextStorage(db, error));
}

bool exists(Db& db)
{
    // A failing probe would abort a PostgreSQL transaction, so the catalogue is asked instead.
    bool ok = false;
    const QVariant v = db.scalar(db.kind() == DbKind::Postgres
                                     ? QStringLiteral("SELECT COUNT(*) FROM pg_catalog.pg_tables WHERE schemaname ="
                                                      " current_schema() AND tablename = 't_searchstate'")
                                     : QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND"
                                                      " name = 'T_SearchState'"),
                                 {}, &ok);
    return ok && v.toInt() > 0;
}

bool clear(Db& db, QString* error)
{
    QStringList tables{QStringLiteral("T_SearchText"), QStringLiteral("T_SearchState")};
    if (db.kind() == DbKind::Sqlite)
        tables << QStringLiteral("T_SearchFts") << QStringLiteral("T_SearchNameFts");
    else
        tables << QStringLiteral("T_SearchToken") << QStringLiteral("T_SearchName");
    for (const QString& t : tables) {
        if (!db.run(QStringLiteral("DELETE FROM ") + t)) {
            if (error)
                *error = db.lastError();
            return false;
        }
    }
    return true;
}

} // namespace SearchSchema
