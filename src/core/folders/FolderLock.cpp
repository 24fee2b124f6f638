/*
 * Opens the write transaction of a folder edit and, on PostgreSQL, locks the kind's table.
 */
#include "folders/FolderLock.h"

#include "data/Db.h"
#include "data/FolderTable.h"

namespace FolderLock {

bool begin(Db& db, int kind)
{
    if (!db.writeTransaction())
        return false;
    if (db.kind() == DbKind::Postgres && !db.run(QStringLiteral("LOCK TABLE ") + FolderTable::tableName(kind) +
                                                 QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"))) {
        // Rolled back so a false return leaves no transaction open.
        db.rollback();
        return false;
    }
    return true;
}

} // namespace FolderLock
