#pragma once

#include "data/ListCondition.h"

#include <QHash>
#include <QList>
#include <QString>

class Db;

// Clauses for the document query (ListCondition, names as T_FileInfo.<column>) that search through the index, so
// that a content or name search keeps every right and list condition of the list it runs in. Typed texts are
// bound, never written into SQL.
namespace ContentQuery {

// Rows above the name index's watermark a name search still gathers as candidates; beyond them it matches the
// names by pattern alone.
constexpr qint64 kMaxUnindexedNames = 5000;
// Whether more rows than that lie above the watermark.
bool nameIndexBehind(Db& db);

// Documents whose indexed text holds the typed text as a phrase (case and runs of white space ignored): the
// index finds the candidates, the stored text confirms the phrase. A text with nothing to search gives no clause
// (false).
bool contentClause(Db& db, const QString& typed, ListCondition* condition);

// The name search: the same documents as "(FileName LIKE p OR FileKey LIKE p)" for the contains-pattern p of
// literal, found through the name index for rows it covers and by the plain scan above its watermark. Without the
// index tables it is the plain scan.
void nameClause(Db& db, const QString& literal, ListCondition* condition);

// The condition that the text in column holds the one value bound to it (a normalised phrase, never empty).
QString containsSql(const Db& db, const QString& column);

// The passage around the first place each document's text holds the typed text, for the given ids.
QHash<qint64, QString> passages(Db& db, const QList<qint64>& ids, const QString& typed);

// The MATCH or tsquery text for a query's tokens; empty when there is nothing to match.
QString matchText(Db& db, const QStringList& exact, const QStringList& prefixes);

} // namespace ContentQuery
