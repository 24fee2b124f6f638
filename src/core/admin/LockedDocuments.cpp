/*
 * Lists documents held under a user lock and releases such a lock; both steps first read afresh
 * whether the acting account is a manager. list reads every locked row in one query, with the
 * holder's name and the holder's latest open-log time, and resolves each row's folder path only
 * after that query is finished. release re-reads the row under a row lock inside an
 * AdminTransaction and refuses when the holder changed since the list was shown. Otherwise it
 * clears the user lock, writes the log line and posts a message to the former holder, and every
 * path after begin returns through the transaction's finish.
 */
#include "admin/LockedDocuments.h"

#include "admin/AdminTransaction.h"
#include "data/Db.h"
#include "data/FolderTrees.h"
#include "data/OperationLog.h"

#include <QCoreApplication>
#include <QSqlQuery>

Outcome LockedDocuments::checkManager()
{
    // A failed query fails with the database's message instead of refusing; a null or zero
    // IsManager refuses.
    bool ok = false;
    const QVariant flag =
        m_db.scalar(QStringLiteral("SELECT IsManager FROM T_User WHERE ZH=?"), {m_user.usercode}, &ok);
    if (!ok)
        return Outcome::failed(m_db.lastError());
    if (flag.isNull() || flag.toLongLong() == 0)
        return Outcome::refused(QCoreApplication::translate("LockedDocuments", "您没有管理锁定文档的权限。"));
    return Outcome::done();
}

Outcome LockedDocuments::list(QList<Row>* rows)
{
    rows->clear();
    const Outcome allowed = checkManager();
    if (!allowed.ok())
        return allowed;
    // KeyUser '0' or '' means no holder. The subquery picks the holder's own latest open-log time
    // for this file. The LEFT JOIN keeps rows whose holder has no T_User row, and their holderName
    // is then empty.
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT f.ID, f.FileName, f.FileExtName, f.KeyUser, u.XM, f.FileHXClass, f.UpdateTime,"
                       " (SELECT MAX(l.AddTime) FROM T_FileOpenLog l WHERE l.FileID=f.ID AND l.UserCode=f.KeyUser)"
                       " FROM T_FileInfo f LEFT JOIN T_User u ON u.ZH=f.KeyUser"
                       " WHERE f.IsKey=1 AND f.KeyUser<>'0' AND f.KeyUser<>'' ORDER BY f.KeyUser, f.ID"));
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    // Folder ids go into a list parallel to rows (index i matches row i), because FolderPath runs
    // its own queries and is called only after q.finish().
    QList<qint64> folders;
    while (q.next()) {
        Row r;
        r.fileId = q.value(0).toLongLong();
        r.name = q.value(1).toString() + QLatin1Char('.') + q.value(2).toString();
        r.holder = q.value(3).toString();
        r.holderName = q.value(4).toString();
        folders << q.value(5).toLongLong();
        // Falls back to UpdateTime when the holder has no open-log line for the file.
        r.since = Dialect::toDateTime(q.value(7).isNull() ? q.value(6) : q.value(7));
        rows->append(r);
    }
    q.finish();
    for (int i = 0; i < rows->size(); ++i)
        (*rows)[i].folder = FolderTrees::FolderPath(m_db, folders.at(i), 1);
    return Outcome::done();
}

Outcome LockedDocuments::release(qint64 fileId, const QString& holder)
{
    const Outcome allowed = checkManager();
    if (!allowed.ok())
        return allowed;
    AdminTransaction tx(m_db);
    if (!tx.begin())
        return Outcome::failed(m_db.lastError());
    auto finish = [&tx](const Outcome& o) { return tx.finish(o); };
    // forUpdate holds the row until finish, so a concurrent release or relock of the same document
    // waits for this one.
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT FileName, FileExtName, KeyUser FROM T_FileInfo WHERE ID=? AND IsKey=1") +
                      m_db.forUpdate(),
                  {fileId});
    if (!q.isActive())
        return finish(Outcome::failed(QString()));
    // A missing row (deleted or no longer locked) and a different holder both refuse. The holder
    // is compared case-insensitively.
    if (!q.next() || q.value(2).toString().compare(holder, Qt::CaseInsensitive) != 0)
        return finish(
            Outcome::refused(QCoreApplication::translate("LockedDocuments", "该文档的锁定已经改变，请刷新列表。")));
    const QString name = q.value(0).toString() + QLatin1Char('.') + q.value(1).toString();
    // The database's spelling of the account is used from here on: in the UPDATE's WHERE, the log
    // line and as the message's recipient.
    const QString stored = q.value(2).toString();
    q.finish();
    // One timestamp serves as the message's run, add and view time. The && chain stops at the
    // first failing step.
    const QDateTime now = QDateTime::currentDateTime();
    // A public folder's lock on the row (KeyPublicFolder) is not the user's and stays.
    const bool ok =
        m_db.run(QStringLiteral("UPDATE T_FileInfo SET IsKey=CASE WHEN KeyPublicFolder=0 THEN 0 ELSE 1 END,"
                                " KeyUser='0' WHERE ID=? AND KeyUser=?"),
                 {fileId, stored}) &&
        OperationLog::AddLog(
            m_db, m_user.usercode,
            QStringLiteral("[%1]解除了用户[%2]对文档[%3]的锁定。").arg(m_user.usercode, stored, name)) &&
        m_db.run(QStringLiteral("INSERT INTO T_MessageBox(UserCode,App_ID,Is_View,Is_Show,Is_Run,Run_Time,MessageInfo,"
                                "MessageType,MessagePath,MessagePathUrl,AddTime,View_Time,FileID) "
                                "VALUES(?,0,0,0,0,?,?,1,'','',?,?,0)"),
                 {stored, now,
                  QStringLiteral("%1(%2)解除了您对文档的锁定：\r\n%3").arg(m_user.xm, m_user.usercode, name), now,
                  now});
    // A failure in any of the three steps returns through finish, so none of the release remains.
    if (!ok)
        return finish(Outcome::failed(QString()));
    return finish(
        Outcome::done(QCoreApplication::translate("LockedDocuments", "解除锁定成功。"), Outcome::Icon::Plain));
}
