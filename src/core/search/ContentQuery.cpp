#include "search/ContentQuery.h"

#include "data/Db.h"
#include "data/TextRoutines.h"
#include "search/SearchSchema.h"
#include "search/SearchTokens.h"

namespace {

// More tokens narrow the candidates little and cost a posting list each; every match is rechecked anyway.
constexpr int kMaxQueryTokens = 24;

QString ftsString(const QString& token)
{
    QString t = token;
    t.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

QString tsLexeme(const QString& token)
{
    QString t = token;
    t.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    t.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

// True when a token is found in a tenth of the indexed documents or more (PostgreSQL). Without token statistics
// (SearchSchema) the planner takes every token for a rare one and looks each candidate up by key: 200 ms for
// 100,000 candidates, against 50 ms hashing them for one pass over the list's rows. The count stops at that tenth,
// so asking costs little for a rare token.
bool commonToken(Db& db, const QString& match)
{
    bool ok = false;
    const QVariant common = db.scalar(
        QStringLiteral("WITH r AS (SELECT GREATEST(reltuples, 0)::bigint / 10 AS tenth FROM pg_catalog.pg_class WHERE"
                       " oid = 't_searchtoken'::regclass) SELECT (SELECT tenth FROM r) > 0 AND (SELECT COUNT(*) FROM"
                       " (SELECT 1 FROM T_SearchToken WHERE Tokens @@ ?::tsquery LIMIT (SELECT tenth FROM r)) c) >="
                       " (SELECT tenth FROM r)"),
        {match}, &ok);
    return ok && common.toBool();
}

QString likeClause()
{
    return QStringLiteral("(T_FileInfo.FileName LIKE ? ESCAPE '\\' OR T_FileInfo.FileKey LIKE ? ESCAPE '\\')");
}

} // namespace

namespace ContentQuery {

bool nameIndexBehind(Db& db)
{
    // Every row above the watermark is a candidate looked up by key: with the indexer far behind (a database just
    // filled or restored, a server without its indexer) that is most rows, and the pattern alone reads fewer.
    bool ok = false;
    const qint64 behind = db.scalar(QStringLiteral("SELECT COALESCE((SELECT MAX(ID) FROM T_FileInfo), 0) - COALESCE("
                                                   "(SELECT MAX(Value) FROM T_SearchState WHERE Name = 'names'), 0)"),
                                    {}, &ok)
                              .toLongLong();
    return !ok || behind > kMaxUnindexedNames;
}

QString matchText(Db& db, const QStringList& exact, const QStringList& prefixes)
{
    const bool pg = db.kind() == DbKind::Postgres;
    QStringList parts;
    for (const QString& t : exact) {
        if (parts.size() >= kMaxQueryTokens)
            break;
        parts << (pg ? tsLexeme(t) : ftsString(t));
    }
    for (const QString& t : prefixes) {
        if (parts.size() >= kMaxQueryTokens)
            break;
        parts << (pg ? QString(tsLexeme(t) + QStringLiteral(":*")) : QString(ftsString(t) + QLatin1Char('*')));
    }
    return parts.join(pg ? QStringLiteral(" & ") : QStringLiteral(" "));
}

QString containsSql(const Db& db, const QString& column)
{
    if (db.kind() == DbKind::Sqlite)
        return QStringLiteral("contains_text(%1, ?)").arg(column);
    // strpos answers with a character position and counts the characters up to its match to give it: a third of
    // the recheck's time when the phrase lies near the end of a long text. replace finds the same matches
    // without counting, and the phrase is never empty here.
    return QStringLiteral("octet_length(replace(%1, ?, '')) < octet_length(%1)").arg(column);
}

bool contentClause(Db& db, const QString& typed, ListCondition* condition)
{
    const QString phrase = SearchTokens::normalise(typed);
    if (phrase.isEmpty())
        return false;
    const SearchTokens::Query q = SearchTokens::contentQuery(phrase);
    const QString match = matchText(db, q.exact, q.prefixes);
    const bool pg = db.kind() == DbKind::Postgres;
    const QString contains = containsSql(db, QStringLiteral("s.Body"));
    // A query that is one token (a two-character word, one word) is matched by the token alone: no text to read.
    const bool oneToken = q.prefixes.isEmpty() && q.exact.size() == 1 && q.exact.first() == phrase;
    // Rechecking texts is what costs: the count and the page then share one evaluation. A token alone is cheaper
    // counted and paged apart, the page stopping at its last row.
    if (!oneToken)
        condition->markCostly();
    if (oneToken && pg) {
        // For a common token, matching on ID + 0 keeps the planner from looking each candidate up by key: the
        // candidates are hashed and the list's rows read once.
        condition->add(QStringLiteral("T_FileInfo.ID%1 IN (SELECT s.FileID FROM T_SearchToken s WHERE s.Tokens @@"
                                      " ?::tsquery)")
                           .arg(commonToken(db, match) ? QStringLiteral(" + 0") : QString()),
                       {match});
    } else if (oneToken) {
        condition->add(QStringLiteral("T_FileInfo.ID IN (SELECT rowid FROM T_SearchFts WHERE T_SearchFts MATCH ?)"),
                       {match});
    } else if (match.isEmpty()) {
        // Punctuation only: no token to look up, the texts are scanned.
        condition->add(QStringLiteral("T_FileInfo.ID IN (SELECT s.FileID FROM T_SearchText s WHERE ") + contains +
                           QLatin1Char(')'),
                       {phrase});
    } else if (pg) {
        // The candidates are gathered first and their texts read through the key in one sweep of the table. The
        // matches stay a semi-join: as ID = ANY(ARRAY(...)) beside a name search's array, each row found through one
        // array was compared with every element of the other (1 s against 28 ms).
        condition->add(
            QStringLiteral("T_FileInfo.ID IN (SELECT s.FileID FROM T_SearchText s WHERE s.FileID = ANY(ARRAY("
                           "SELECT FileID FROM T_SearchToken WHERE Tokens @@ ?::tsquery)) AND ") +
                contains + QLatin1Char(')'),
            {match, phrase});
    } else {
        condition->add(QStringLiteral("T_FileInfo.ID IN (SELECT s.FileID FROM T_SearchText s WHERE s.FileID IN "
                                      "(SELECT rowid FROM T_SearchFts WHERE T_SearchFts MATCH ?) AND ") +
                           contains + QLatin1Char(')'),
                       {match, phrase});
    }
    return true;
}

void nameClause(Db& db, const QString& literal, ListCondition* condition)
{
    const QVariant pattern = ContainsPattern(EscapeLikeText(literal));
    const SearchTokens::Query q = SearchTokens::nameQuery(literal);
    const QString match = matchText(db, q.exact, q.prefixes);
    if (match.isEmpty() || !SearchSchema::exists(db) || nameIndexBehind(db)) {
        condition->add(likeClause(), {pattern, pattern});
        return;
    }
    // The candidates are the index's rows plus every row above the watermark, gathered first and then looked up
    // by key: joining them against the list's rows instead scans every row of the folders, as the LIKE alone does.
    const QString above = QStringLiteral(" UNION ALL SELECT w.ID FROM T_FileInfo w WHERE w.ID > (SELECT"
                                         " COALESCE(MAX(Value), 0) FROM T_SearchState WHERE Name = 'names')");
    // Every candidate is looked up and rechecked, and a page statement of its own gathered them all again: the
    // count and the page share one evaluation.
    condition->markCostly();
    if (db.kind() == DbKind::Postgres) {
        condition->add(QStringLiteral("T_FileInfo.ID = ANY(ARRAY(SELECT FileID FROM T_SearchName WHERE NameGrams @@"
                                      " ?::tsquery") +
                           above + QStringLiteral("))"),
                       {match});
    } else {
        condition->add(QStringLiteral("T_FileInfo.ID IN (SELECT rowid FROM T_SearchNameFts WHERE T_SearchNameFts"
                                      " MATCH ?") +
                           above + QLatin1Char(')'),
                       {match});
    }
    condition->add(likeClause(), {pattern, pattern});
}

QHash<qint64, QString> passages(Db& db, const QList<qint64>& ids, const QString& typed)
{
    QHash<qint64, QString> out;
    const QString phrase = SearchTokens::normalise(typed);
    if (ids.isEmpty() || phrase.isEmpty())
        return out;
    const QString sql = db.kind() == DbKind::Postgres
                            ? QStringLiteral("SELECT FileID, substr(Body, greatest(1, strpos(Body, ?) - 30), 100)"
                                             " FROM T_SearchText WHERE strpos(Body, ?) > 0 AND FileID IN (")
                            : QStringLiteral("SELECT FileID, substr(Body, max(1, instr(Body, ?) - 30), 100)"
                                             " FROM T_SearchText WHERE instr(Body, ?) > 0 AND FileID IN (");
    QSqlQuery q = db.exec(sql + IdList(ids).sql() + QLatin1Char(')'), {phrase, phrase});
    while (q.isActive() && q.next())
        out.insert(q.value(0).toLongLong(), q.value(1).toString());
    return out;
}

} // namespace ContentQuery
