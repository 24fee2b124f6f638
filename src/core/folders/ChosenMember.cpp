/*
 * Builds a ChosenMember from one T_User row: its id, an XM(ZH) display text and its department's
 * path from FolderTrees (kind 3).
 */
#include "folders/ChosenMember.h"

#include "data/Db.h"
#include "data/FolderTrees.h"

#include <QSqlQuery>

bool ChosenMember::load(Db& db, qint64 userId, ChosenMember* member, QString* error)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ID, ZH, XM, Dept_ID FROM T_User WHERE ID = ?"), {userId});
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (!q.next())
        return false;
    member->id = q.value(0).toLongLong();
    member->display = q.value(2).toString() + QLatin1Char('(') + q.value(1).toString() + QLatin1Char(')');
    const qint64 dept = q.value(3).toLongLong();
    // Finished before FolderPath runs its own queries on the same connection.
    q.finish();
    member->departmentPath = FolderTrees::FolderPath(db, dept, 3);
    return true;
}
