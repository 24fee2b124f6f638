/*
 * Releases a user's lock on a row with one UPDATE that matches only rows this user holds and no
 * public folder has locked.
 */
#include "docstore/UserLock.h"

#include "data/Db.h"

bool UserLock::release(Db& db, qint64 fileId, const QString& usercode, QString* error)
{
    if (db.run(QStringLiteral("UPDATE T_FileInfo SET IsKey=0, KeyUser='0' WHERE KeyPublicFolder=0 AND KeyUser=? "
                              "AND ID=?"),
               {usercode, fileId}))
        return true;
    if (error)
        *error = db.lastError();
    return false;
}
