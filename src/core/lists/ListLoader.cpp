#include "lists/ListLoader.h"

#include "data/Db.h"
#include "lists/ListPager.h"
#include "lists/ListQuery.h"
#include "lists/ListTag.h"

#include <QHash>
#include <QSet>
#include <QSqlQuery>

namespace {

// Path texts ("\\A\\B") of the given personal folders: one query reads the folders and all their ancestors.
bool folderPaths(Db& db, const QList<qint64>& ids, QHash<qint64, QString>* paths, QString* error)
{
    if (ids.isEmpty())
        return true;
    // UNION drops rows already found, so a cycle in UpID ends the recursion.
    QSqlQuery q =
        db.exec(QStringLiteral("WITH RECURSIVE up(ID, UpID) AS (SELECT ID, UpID FROM T_Hx_Class WHERE ID IN (") +
                IdList(ids).sql() +
                QStringLiteral(") UNION SELECT p.ID, p.UpID FROM T_Hx_Class p JOIN up u ON p.ID = u.UpID)"
                               " SELECT t.ID, t.UpID, t.MC FROM T_Hx_Class t WHERE t.ID IN (SELECT ID FROM up)"));
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    struct Folder
    {
        qint64 upId;
        QString mc;
    };
    QHash<qint64, Folder> folders;
    while (q.next())
        folders.insert(q.value(0).toLongLong(), {q.value(1).toLongLong(), q.value(2).toString()});
    for (qint64 id : ids) {
        QString path;
        QSet<qint64> seen;
        for (qint64 at = id; folders.contains(at) && !seen.contains(at); at = folders.value(at).upId) {
            seen.insert(at);
            path.prepend(QStringLiteral("\\\\") + folders.value(at).mc);
        }
        paths->insert(id, path);
    }
    return true;
}

ListPage failedPage(const QString& error)
{
    ListPage page;
    page.error = error.isEmpty() ? QStringLiteral("the list could not be loaded") : error;
    return page;
}

// A costly condition is evaluated once: one statement returns the page's ids with the count of every match, and
// the rows are then read by id. Nothing comes back for a page past the end (the count with it): the caller then
// counts on its own. False only for a database error.
bool sharedEvaluation(Db& db, const ListCondition& condition, qint64 requestedPage, int pageSize, ListPage* page,
                      QString* error)
{
    const qint64 wanted = qMax<qint64>(requestedPage, 1);
    // The matches are gathered first, as the count alone would gather them: asked for in id order, PostgreSQL
    // instead walks the index rows in that order and rechecks every one of them.
    QSqlQuery q = db.exec(QStringLiteral("WITH m AS MATERIALIZED (SELECT T_FileInfo.ID FROM T_FileInfo WHERE ") +
                              condition.text() +
                              QStringLiteral(") SELECT m.ID, (SELECT COUNT(*) FROM m) FROM m ORDER BY m.ID DESC") +
                              db.dialect().limitOffset(pageSize, (wanted - 1) * pageSize),
                          condition.values());
    if (!q.isActive()) {
        *error = db.lastError();
        return false;
    }
    QList<qint64> ids;
    while (q.next()) {
        ids << q.value(0).toLongLong();
        page->count = q.value(1).toLongLong();
    }
    q.finish();
    if (ids.isEmpty())
        return true;
    page->pages = (page->count + pageSize - 1) / pageSize;
    page->page = wanted;
    return ListLoader::loadRows(
        db, ListCondition(QStringLiteral("T_FileInfo.ID IN (") + IdList(ids).sql() + QLatin1Char(')'), {}), 0, -1,
        false, &page->rows, error);
}

} // namespace

bool ListLoader::loadRows(Db& db, const ListCondition& condition, qint64 offset, int limit, bool lockOnly,
                          QList<ListRow>* rows, QString* error)
{
    rows->clear();
    // The page is cut first, so the counts run for its rows only.
    const QString page = QStringLiteral("SELECT T_FileInfo.ID, T_FileInfo.FileName, T_FileInfo.FileExtName, "
                                        "T_FileInfo.FileVers, T_FileInfo.FileSize, T_FileInfo.FileHXClass, "
                                        "T_FileInfo.Creator, T_FileInfo.AddTime, T_FileInfo.UpdateTime, "
                                        "T_FileInfo.IsKey FROM T_FileInfo WHERE ") +
                         condition.text() + QStringLiteral(" ORDER BY T_FileInfo.ID DESC") +
                         (limit >= 0 ? db.dialect().limitOffset(limit, offset) : QString());
    // "v.UpID > 0" changes no count (ids start at 1) but lets PostgreSQL see that few rows have a chain: while
    // nearly every UpID is 0 it otherwise reckons UpID = p.ID matches every row and scans the whole table for
    // each row of the page.
    const QString sql =
        QStringLiteral("SELECT p.ID, p.FileName, p.FileExtName, p.FileVers, p.FileSize, p.FileHXClass, p.Creator, "
                       "p.AddTime, p.UpdateTime, p.IsKey,"
                       " 1 + (SELECT COUNT(*) FROM T_FileInfo v WHERE v.UpID = p.ID AND v.UpID > 0 AND v.ID <> p.ID),"
                       " (SELECT COUNT(*) FROM T_Zx_Class_File z WHERE z.FileID = p.ID),"
                       " (SELECT COUNT(*) FROM T_FileShare s WHERE s.FileID = p.ID),"
                       " (SELECT COUNT(*) FROM T_FileOpenLog l WHERE l.FileID = p.ID) FROM (") +
        page + QStringLiteral(") p ORDER BY p.ID DESC");
    QSqlQuery q = db.exec(sql, condition.values());
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    QList<qint64> folderIds;
    while (q.next()) {
        ListRow r;
        r.id = q.value(0).toLongLong();
        r.fileName = q.value(1).toString();
        r.fileExtName = q.value(2).toString();
        r.fileVers = q.value(3).toInt();
        r.fileSize = q.value(4).toLongLong();
        r.folderId = q.value(5).toLongLong();
        r.creator = q.value(6).toString();
        r.addTime = Dialect::toDateTime(q.value(7));
        r.updateTime = Dialect::toDateTime(q.value(8));
        r.isKey = q.value(9).toInt() == 1;
        r.versionCount = q.value(10).toInt();
        r.publicCount = q.value(11).toInt();
        r.shareCount = q.value(12).toInt();
        r.logCount = q.value(13).toInt();
        r.status = ListRow::statusFor(r.shareCount, r.publicCount, r.isKey, lockOnly);
        if (r.folderId > 0 && !folderIds.contains(r.folderId))
            folderIds << r.folderId;
        rows->append(r);
    }
    q.finish();
    // A path that cannot be read stays empty, as a failing count would stay 0.
    QHash<qint64, QString> paths;
    folderPaths(db, folderIds, &paths, nullptr);
    for (ListRow& r : *rows)
        r.folderPath = paths.value(r.folderId);
    return true;
}

ListPage ListLoader::loadPage(Db& db, const ListCondition& condition, qint64 requestedPage, int pageSize)
{
    if (condition.isCostly()) {
        ListPage page;
        QString error;
        if (!sharedEvaluation(db, condition, requestedPage, pageSize, &page, &error))
            return failedPage(error);
        if (!page.rows.isEmpty() || requestedPage <= 1)
            return page;
    }
    bool ok = false;
    const QVariant count =
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileInfo WHERE ") + condition.text(), condition.values(), &ok);
    if (!ok)
        return failedPage(db.lastError());
    ListPage page;
    page.count = count.toLongLong();
    page.pages = (page.count + pageSize - 1) / pageSize;
    page.page = qBound<qint64>(0, qMax<qint64>(requestedPage, 1), page.pages);
    if (page.count == 0)
        return page;
    QString error;
    if (!loadRows(db, condition, (page.page - 1) * pageSize, pageSize, false, &page.rows, &error))
        return failedPage(error);
    return page;
}

ListPage ListLoader::CreateTmpFileList(Db& db, ListTag& tag, const QString& me)
{
    ListCondition condition;
    QString error;
    if (!ListQuery::CreateStrWhereSQL(db, ListQuery::Window::MyFolder, tag, me, &condition, &error))
        return failedPage(error);
    const ListPage page = loadPage(db, condition, ListPager::requestedPage(tag));
    if (!page.ok())
        return page;
    tag.ModyTag(QStringLiteral("Pages"), QString::number(page.pages));
    // The shown page goes back into the tag, so that the pager counts from what the user sees.
    tag.ModyTag(QStringLiteral("CurrentPage"), QString::number(page.page));
    return page;
}

bool ListLoader::loadPublicFolder(Db& db, const ListTag& tag, const QString& me, QList<ListRow>* rows, QString* error,
                                  const QString* publicVisibleIds)
{
    rows->clear();
    ListCondition condition;
    if (!ListQuery::CreateStrWhereSQL(db, ListQuery::Window::PublicFolder, tag, me, &condition, error,
                                      publicVisibleIds))
        return false;
    return loadRows(db, condition, 0, -1, true, rows, error);
}
