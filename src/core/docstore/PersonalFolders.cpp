#include "docstore/PersonalFolders.h"

#include "data/Db.h"
#include "data/FolderTrees.h"

#include <QSqlQuery>

namespace PersonalFolders {

bool owns(Db& db, const QString& usercode, qint64 folderId, bool* owned, QString* error)
{
    *owned = false;
    if (folderId <= 0)
        return true;
    QSqlQuery q = db.exec(QStringLiteral("SELECT HxFwQX FROM T_User WHERE ZH=?"), {usercode});
    if (!q.isActive()) {
        *error = db.lastError();
        return false;
    }
    if (!q.next())
        return true;
    IdList roots;
    // A string that is not an id list names no folder.
    if (!IdList::parse(q.value(0).toString(), &roots) || roots.isEmpty())
        return true;
    q.finish();
    // One statement for the chain from the top of the folder's tree down to it.
    const QStringList chain = FolderTrees::AncestorChain(db, folderId, 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString& id : chain) {
        if (roots.contains(id.toLongLong())) {
            *owned = true;
            break;
        }
    }
    return true;
}

Outcome beginWritingInto(Db& db, const QString& usercode, qint64 folderId, const QString& notOwned)
{
    if (!db.writeTransaction())
        return Outcome::failed(db.lastError());
    bool owned = false;
    QString error;
    if (!owns(db, usercode, folderId, &owned, &error)) {
        db.rollback();
        return Outcome::failed(error);
    }
    if (!owned) {
        db.rollback();
        return Outcome::refused(notOwned);
    }
    return Outcome::done();
}

} // namespace PersonalFolders
