#pragma once

#include "data/ListCondition.h"
#include "lists/ListPage.h"

#include <QList>
#include <QString>

class Db;
class ListTag;

// Loads document rows for the list windows with a fixed number of statements, whatever the page holds: one
// count, one page query that carries the four per-row counts, and one query for the folder paths of the page.
// A costly condition (a phrase or name search that rechecks its candidates) is evaluated once, by a statement
// that gives the page's ids and the count together; the rows are then read by id.
class ListLoader
{
public:
    static constexpr int kPageSize = 20;

    // The my-folder window's load (CreateTmpFileList without the widgets): builds the condition from the tag,
    // loads the page CurrentPage asks for (empty, 0 or not a number: page 1; above the page count: the last
    // page), and writes the page count into Pages and the shown page into CurrentPage. When the list cannot be
    // loaded the page comes back empty with error set, and the tag is left as it was.
    static ListPage CreateTmpFileList(Db& db, ListTag& tag, const QString& me);

    // One page of the documents the condition selects, newest first (order by id desc).
    static ListPage loadPage(Db& db, const ListCondition& condition, qint64 requestedPage, int pageSize = kPageSize);

    // The public-folder window's documents: every document of the folder in the tag, newest first, no paging;
    // only locks are coloured. publicVisibleIds as for ListQuery::CreateStrWhereSQL.
    static bool loadPublicFolder(Db& db, const ListTag& tag, const QString& me, QList<ListRow>* rows,
                                 QString* error = nullptr, const QString* publicVisibleIds = nullptr);

    // Rows of the condition, newest first, from offset on; limit < 0 takes every row.
    static bool loadRows(Db& db, const ListCondition& condition, qint64 offset, int limit, bool lockOnly,
                         QList<ListRow>* rows, QString* error = nullptr);
};
