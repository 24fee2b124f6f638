#include "SearchSchema.h"

#include "Db.h"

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
        return {common.arg(QStringLiteral(", Tokens TSVECTOR NOT NULL DEFAULT ''::tsvector,"
                                          " NameGrams TSVECTOR NOT NULL DEFAULT ''::tsvector")),
                state,
                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_searchtext_tokens ON T_SearchText USING GIN (Tokens)"),
                QStringLiteral("CREATE INDEX IF NOT EXISTS ix_searchtext_names ON T_SearchText USING GIN (NameGrams)")};
    }
    // Tokens are written space-separated and hold no ASCII punctuation, so the ascii tokenizer keeps each whole.
    // Phrases are rechecked against Body, so the index needs no positions.
    return {common.arg(QString()), state,
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS T_SearchFts USING fts5(Tokens, tokenize='ascii',"
                           " detail=none)"),
            QStringLiteral("CREATE VIRTUAL TABLE IF NOT EXISTS T_SearchNameFts USING fts5(Grams, tokenize='ascii',"
                           " detail=none)")};
}

bool tuneStatistics(Db& db, QString* error)
{
    // Token statistics make the planner pick a sequential scan for a common token, reading and unpacking every
    // row's token vector; without them it assumes a selective match and goes through the GIN index, which costs
    // little either way. Changed once: ALTER TABLE locks the table.
    for (const char* column : {"tokens", "namegrams"}) {
        bool ok = false;
        const QVariant target = db.scalar(QStringLiteral("SELECT attstattarget FROM pg_catalog.pg_attribute WHERE"
                                                         " attrelid = 't_searchtext'::regclass AND attname = ?"),
                                          {QString::fromLatin1(column)}, &ok);
        if (!ok || target.isNull())
            break;
        if (target.toInt() != 0 && !db.run(QStringLiteral("ALTER TABLE T_SearchText ALTER COLUMN %1 SET STATISTICS 0")
                                               .arg(QLatin1String(column)))) {
            if (error)
                *error = QStringLiteral("cannot tune the search index: ") + db.lastError();
            return false;
        }
    }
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
    return db.kind() != DbKind::Postgres || tuneStatistics(db, error);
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
