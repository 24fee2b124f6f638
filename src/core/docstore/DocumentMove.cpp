/*
 * Moves the chosen documents into one of the user's personal folders, and ConflictRetry repeats
 * the whole attempt when the database reports a conflict. Each attempt parses the id list and
 * opens writing into the target folder through PersonalFolders. It then locks and reads the rows
 * in id order and checks the user's right to each row. Only then does it change the folder column
 * of every listed row, write one log line and commit. Every failure after that point returns
 * through RollBack.
 */
#include "docstore/DocumentMove.h"

#include "app/ConflictRetry.h"
#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/RollBack.h"
#include "data/SelectionIds.h"
#include "docstore/PersonalFolders.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {
constexpr int kLogNameLength = 850;
}

Outcome DocumentMove::move(const QString& idText, const QString& names, qint64 folderId)
{
    // The lambda captures by reference, and each retry calls moveOnce afresh, so every attempt
    // rereads and rechecks the rows.
    return ConflictRetry::run(m_db, [&] { return moveOnce(idText, names, folderId); });
}

Outcome DocumentMove::moveOnce(const QString& idText, const QString& names, qint64 folderId)
{
    // Zero or below names no personal folder, so it is refused before anything is parsed or
    // locked.
    if (folderId <= 0)
        return Outcome::refused(QCoreApplication::translate("DocumentMove", "文件夹不能为空。"));
    IdList ids;
    Outcome stop;
    // When parsing stops, stop already holds the outcome to show, and it is returned unchanged.
    if (!ParseSelectionIds(idText, &ids, &stop))
        return stop;

    QString error;
    const RollBack rollBack(m_db);
    // beginWritingInto is given the refusal text to use when the target is not one of the user's
    // own folders; any outcome that is not ok is returned as it is.
    const Outcome begun = PersonalFolders::beginWritingInto(
        m_db, m_user.usercode, folderId,
        QCoreApplication::translate("DocumentMove", "对不起，只能转移至你自己的文件夹。"));
    if (!begun.ok())
        return begun;

    // The rows are locked in key order, as copy and rename lock theirs, whoever moves them: an UPDATE alone would
    // lock them in the order it finds them and deadlock against a copy of the same documents.
    struct Row
    {
        QString name;
        QString creator;
        qint64 folderId;
    };
    QList<Row> rows;
    // FileHXClass is the folder the row lies in now, which the ownership check needs. The name is
    // joined as name.ext only for the refusal text.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT FileName, FileExtName, Creator, FileHXClass FROM T_FileInfo "
                                           "WHERE ID IN(") +
                                ids.sql() + QStringLiteral(") ORDER BY ID") + m_db.forUpdate(),
                            {});
    if (!q.isActive())
        return rollBack.failed(m_db.lastError());
    while (q.next())
        rows.append({q.value(0).toString() + QLatin1Char('.') + q.value(1).toString(), q.value(2).toString(),
                     q.value(3).toLongLong()});
    // The result set is closed before owns() runs its own queries on the connection.
    q.finish();
    for (const Row& r : rows) {
        // Managers and creators (compared without letter case) skip the folder check; anyone else
        // must own the folder the row lies in now.
        if (m_user.ismanager || r.creator.compare(m_user.usercode, Qt::CaseInsensitive) == 0)
            continue;
        bool owned = false;
        // A failing owns() is a database error and rolls back. A row that is not owned refuses the
        // whole move and names that row, so no row moves.
        if (!PersonalFolders::owns(m_db, m_user.usercode, r.folderId, &owned, &error))
            return rollBack.failed(error);
        if (!owned)
            return rollBack.refused(QCoreApplication::translate("DocumentMove", "对不起，你没有转移此文档的权限：") +
                                    r.name);
    }

    if (!m_db.run(QStringLiteral("UPDATE T_FileInfo SET FileHXClass=? WHERE ID IN(") + ids.sql() + QLatin1Char(')'),
                  {folderId}))
        return rollBack.failed(m_db.lastError());
    // For example, a names text of 1000 characters loses its last 150 in the line "[user]转移文档:…".
    if (!OperationLog::AddLog(m_db, m_user.usercode,
                              QLatin1Char('[') + m_user.usercode + QStringLiteral("]转移文档:") +
                                  names.left(kLogNameLength)))
        return rollBack.failed(m_db.lastError());
    if (!m_db.commit())
        return rollBack.failed(m_db.lastError());
    return Outcome::done(QCoreApplication::translate("DocumentMove", "转移成功。"), Outcome::Icon::Plain);
}
