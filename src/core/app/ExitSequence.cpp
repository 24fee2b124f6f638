/*
 * Releases the user's editing locks, only with an open database and a known user, then empties the
 * import working directory.
 */
#include "app/ExitSequence.h"

#include "app/ProfileDirs.h"
#include "data/Db.h"
#include "data/FileRoutines.h"

namespace ExitSequence {

bool releaseUserLocks(Db& db, const QString& usercode)
{
    return db.run(QStringLiteral("UPDATE T_FileInfo SET KeyUser='0',IsKey=0 WHERE KeyUser=? AND IsKey=1"), {usercode});
}

void run(Db& db, const QString& usercode)
{
    if (db.isOpen() && !usercode.isEmpty())
        releaseUserLocks(db, usercode);
    DeleteFiles(ProfileDirs::tempWrite());
}

} // namespace ExitSequence
