/*
 * Writes log rows through Db: T_Log through insertWithNextId, and T_FileOpenLog through plain
 * INSERT statements whose values are bound in column order.
 */
#include "data/OperationLog.h"

#include "data/Db.h"

#include <QDateTime>

namespace OperationLog {

bool AddLog(Db& db, const QString& usercode, const QString& text)
{
    // Success means that insertWithNextId returned a value above zero.
    return db.insertWithNextId(QStringLiteral("T_Log"),
                               {QStringLiteral("OprationUser"), QStringLiteral("OprationContent")},
                               {usercode, text}) > 0;
}

bool addFileLog(Db& db, qint64 fileId, const QString& usercode, const QString& description)
{
    // AddTime is taken from the client's clock, whereas addDownloadLog leaves AddTime out of its
    // column list.
    return db.run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode,AddTime) VALUES(?,?,?,?)"),
                  {fileId, description, usercode, QDateTime::currentDateTime()});
}

bool addDownloadLog(Db& db, qint64 fileId, const QString& usercode)
{
    return db.run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,UserCode,Cznr) VALUES(?,?,?)"),
                  {fileId, usercode, QStringLiteral("下载查看文档。")});
}

bool addFileLogForEach(Db& db, const IdList& fileIds, const QString& usercode, const QString& description)
{
    // A single statement logs every listed id, with one time value bound for all of them; ids in
    // fileIds.sql() that have no T_FileInfo row add no line.
    return db.run(QStringLiteral("INSERT INTO T_FileOpenLog(FileID,Cznr,UserCode,AddTime) SELECT ID,?,?,? FROM "
                                 "T_FileInfo WHERE ID IN(") +
                      fileIds.sql() + QStringLiteral(")"),
                  {description, usercode, QDateTime::currentDateTime()});
}

} // namespace OperationLog
