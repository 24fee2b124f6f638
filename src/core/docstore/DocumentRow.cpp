/*
 * Reads T_FileInfo rows into DocumentRow values through one shared column list and readRow, whose
 * indexes follow that list's order. load and loadList build their queries from the same list, so a
 * column added to kColumns needs its index in readRow too. lock takes a row's write lock through
 * an update that changes nothing.
 */
#include "docstore/DocumentRow.h"

#include "data/Db.h"

#include <QHash>
#include <QSqlQuery>

namespace {

const char kColumns[] = "SELECT ID, FileName, FileExtName, FileSize, FileHXClass, Creator, UpID, FileVers, IsCSBB, "
                        "IsKey, KeyUser, KeyPublicFolder, AddTime, UpdateTime FROM T_FileInfo WHERE ";

DocumentRow readRow(const QSqlQuery& q)
{
    DocumentRow r;
    r.id = q.value(0).toLongLong();
    r.fileName = q.value(1).toString();
    r.fileExtName = q.value(2).toString();
    r.fileSize = q.value(3).toLongLong();
    r.folderId = q.value(4).toLongLong();
    r.creator = q.value(5).toString();
    r.upId = q.value(6).toLongLong();
    r.fileVers = q.value(7).toInt();
    // isCsbb takes any non-zero value as true, while isKey is true only for exactly 1.
    r.isCsbb = q.value(8).toInt() != 0;
    r.isKey = q.value(9).toInt() == 1;
    r.keyUser = q.value(10).toString();
    r.keyPublicFolder = q.value(11).toLongLong();
    r.addTime = Dialect::toDateTime(q.value(12));
    r.updateTime = Dialect::toDateTime(q.value(13));
    return r;
}

} // namespace

bool DocumentRow::lock(Db& db, qint64 id, bool* exists)
{
    // A no-op update: the lock every writer of the row waits for, with no dialect of its own.
    QSqlQuery q = db.exec(QStringLiteral("UPDATE T_FileInfo SET FileSize=FileSize WHERE ID=?"), {id});
    if (!q.isActive())
        return false;
    *exists = q.numRowsAffected() > 0;
    return true;
}

bool DocumentRow::load(Db& db, qint64 id, DocumentRow* row, QString* error)
{
    if (error)
        error->clear();
    QSqlQuery q = db.exec(QLatin1String(kColumns) + QStringLiteral("ID=?"), {id});
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // A missing row gives false with error left cleared, which callers use to tell a missing row
    // from a failing database.
    if (!q.next())
        return false;
    *row = readRow(q);
    return true;
}

bool DocumentRow::loadList(Db& db, const IdList& ids, QList<DocumentRow>* rows, QString* error)
{
    rows->clear();
    // An empty list returns true with no rows before querying, since "ID IN()" is not valid SQL.
    if (ids.isEmpty())
        return true;
    QSqlQuery q = db.exec(QLatin1String(kColumns) + QStringLiteral("ID IN(") + ids.sql() + QLatin1Char(')'));
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    QHash<qint64, DocumentRow> found;
    while (q.next()) {
        const DocumentRow r = readRow(q);
        found.insert(r.id, r);
    }
    // The order the user chose the rows in; an id listed twice is fetched once.
    for (qint64 id : ids.ids()) {
        if (found.contains(id))
            rows->append(found.take(id));
    }
    return true;
}
