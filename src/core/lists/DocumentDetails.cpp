/*
 * Backs the detail panel of one document with read and delete operations on its access log,
 * versions, public-folder placements, shares and reminders. Each loader clears its output list,
 * runs one query and maps the rows. Placements and shares first read the document's lock through
 * readLock so they can mark the row that holds it. The deletions parse the grid's id text first
 * and then narrow the ids by lock and ownership. Placements, shares and reminders then delete and
 * log inside one transaction that rolls back on any failure.
 */
#include "lists/DocumentDetails.h"

#include "data/Db.h"
#include "data/FolderTrees.h"
#include "data/OperationLog.h"
#include "data/SelectionIds.h"
#include "docstore/DocumentVersions.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Returns true when the statement did not run, and copies the database's last error into error
// only when the caller passed one.
bool queryFailed(Db& db, const QSqlQuery& q, QString* error)
{
    if (q.isActive())
        return false;
    if (error)
        *error = db.lastError();
    return true;
}

// The ids of a statement's rows, in the order of wanted (the grid's order).
IdList inOrderOf(const IdList& wanted, const QList<qint64>& found)
{
    // Walks wanted rather than found, so the grid's order is kept and an id given twice is taken
    // once. For example, wanted 15,12,15 with found {12,15} gives 15,12.
    QList<qint64> ids;
    for (qint64 id : wanted.ids()) {
        if (found.contains(id) && !ids.contains(id))
            ids << id;
    }
    return IdList(ids);
}

} // namespace

QString DocumentDetails::deleteAccessLogQuestion()
{
    return QCoreApplication::translate("DocumentDetails", "确定删除选中的访问记录吗？(仅文档创建者与管理员拥有此权限)");
}

QString DocumentDetails::removePlacementsQuestion()
{
    return QCoreApplication::translate(
        "DocumentDetails",
        "确定移除选中的公共文件夹吗？(仅管理员与文档创建者拥有此权限，文档被公共文件夹锁定不能被移除。)");
}

QString DocumentDetails::deleteSharesQuestion()
{
    return QCoreApplication::translate("DocumentDetails", "确定删除选中的记录吗？(如果文档被锁定,则不能被删除。)");
}

QString DocumentDetails::deleteRemindersQuestion()
{
    return QCoreApplication::translate("DocumentDetails", "确定删除选中的记录吗？)");
}

// Reads the error before the rollback. deleteFoundAndCommit uses this while its transaction is
// open.
Outcome DocumentDetails::failAndRollBack()
{
    const QString error = m_db.lastError();
    m_db.rollback();
    return Outcome::failed(error);
}

// The outputs are reset first, so a document without a row reads as unlocked, with an empty user
// and folder 0, and still returns true.
bool DocumentDetails::readLock(qint64 d, bool* locked, QString* keyUser, qint64* keyFolder, QString* error)
{
    *locked = false;
    keyUser->clear();
    *keyFolder = 0;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT IsKey, KeyUser, KeyPublicFolder FROM T_FileInfo WHERE ID=?"), {d});
    if (queryFailed(m_db, q, error))
        return false;
    // Only IsKey equal to 1 counts as locked. KeyUser and KeyFolder are copied either way, so
    // callers combine them with locked.
    if (q.next()) {
        *locked = q.value(0).toInt() == 1;
        *keyUser = q.value(1).toString();
        *keyFolder = q.value(2).toLongLong();
    }
    return true;
}

bool DocumentDetails::loadAccessLog(qint64 d, QList<LogEntry>* entries, QString* error)
{
    entries->clear();
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT L.ID, L.Cznr, L.AddTime, U.ZH, U.Xm FROM T_FileOpenLog L "
                                 "INNER JOIN T_User U ON L.UserCode=U.ZH WHERE L.FileID=? ORDER BY L.ID DESC"),
                  {d});
    if (queryFailed(m_db, q, error))
        return false;
    while (q.next()) {
        LogEntry e;
        e.id = q.value(0).toLongLong();
        e.text = q.value(1).toString();
        e.time = Dialect::toDateTime(q.value(2));
        e.account = q.value(3).toString();
        e.name = q.value(4).toString();
        entries->append(e);
    }
    return true;
}

bool DocumentDetails::loadVersions(qint64 d, QList<DocumentRow>* rows, QString* error)
{
    rows->clear();
    QList<qint64> ids;
    {
        // UpID=d finds the rows chained to d and ID=d adds d itself. Ties in FileVers fall back to
        // ID so the order stays stable.
        QSqlQuery q =
            m_db.exec(QStringLiteral("SELECT ID FROM T_FileInfo WHERE UpID=? OR ID=? ORDER BY FileVers, ID"), {d, d});
        if (queryFailed(m_db, q, error))
            return false;
        while (q.next())
            ids << q.value(0).toLongLong();
    }
    return DocumentRow::loadList(m_db, IdList(ids), rows, error);
}

bool DocumentDetails::loadPlacements(qint64 d, QList<Placement>* placements, QString* error)
{
    placements->clear();
    bool locked = false;
    QString keyUser;
    qint64 keyFolder = 0;
    // The lock is read before the listing, because each placement's holdsLock depends on it.
    if (!readLock(d, &locked, &keyUser, &keyFolder, error))
        return false;
    {
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT ID, Zx_Class_ID, addtime FROM T_Zx_Class_File WHERE FileID=? ORDER BY ID"), {d});
        if (queryFailed(m_db, q, error))
            return false;
        while (q.next()) {
            Placement p;
            p.id = q.value(0).toLongLong();
            p.folderId = q.value(1).toLongLong();
            p.addTime = Dialect::toDateTime(q.value(2));
            // For example, if d is locked with KeyPublicFolder 7, the placement in folder 7 is
            // marked and the one in folder 8 is not. If d is unlocked, none is marked.
            p.holdsLock = locked && keyFolder == p.folderId;
            placements->append(p);
        }
    }
    // Paths are filled in after the listing block has ended. FolderPath is called once per
    // placement.
    for (Placement& p : *placements)
        p.folderPath = FolderTrees::FolderPath(m_db, p.folderId, 2);
    return true;
}

bool DocumentDetails::loadShares(qint64 d, QList<Share>* shares, QString* error)
{
    shares->clear();
    bool locked = false;
    QString keyUser;
    qint64 keyFolder = 0;
    if (!readLock(d, &locked, &keyUser, &keyFolder, error))
        return false;
    // LEFT JOIN keeps shares whose user row is gone. Their ZH comes back null, which userText
    // relies on.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT S.ID, S.UserCode, S.IsReadOnly, S.AddTime, U.ZH, U.XM "
                                           "FROM T_FileShare S LEFT JOIN T_User U ON U.ZH=S.UserCode "
                                           "WHERE S.FileID=? ORDER BY S.ID"),
                            {d});
    if (queryFailed(m_db, q, error))
        return false;
    while (q.next()) {
        Share s;
        s.id = q.value(0).toLongLong();
        s.userCode = q.value(1).toString();
        // IsReadOnly 1 means the recipient may write.
        s.writable = q.value(2).toInt() != 0;
        s.addTime = Dialect::toDateTime(q.value(3));
        // A null ZH means no user row matched, so the stored code is shown alone.
        s.userText = q.value(4).isNull()
                         ? s.userCode
                         : q.value(4).toString() + QLatin1Char('(') + q.value(5).toString() + QLatin1Char(')');
        // User codes are compared without regard to case, so KeyUser "ab" matches a share for
        // "AB".
        s.holdsLock = locked && keyUser.compare(s.userCode, Qt::CaseInsensitive) == 0;
        shares->append(s);
    }
    return true;
}

bool DocumentDetails::loadReminders(qint64 d, QList<Reminder>* reminders, QString* error)
{
    reminders->clear();
    // Only messages of type 3 attached to d are listed here. deleteReminders filters on the same
    // type.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID, Is_Run, MessageInfo, Run_Time, Is_View FROM T_MessageBox "
                                           "WHERE MessageType=3 AND FileID=? ORDER BY ID"),
                            {d});
    if (queryFailed(m_db, q, error))
        return false;
    while (q.next()) {
        Reminder r;
        r.id = q.value(0).toLongLong();
        r.timed = q.value(1).toInt() == 1;
        // Only CR LF pairs are removed; a lone LF or CR stays in the summary.
        r.summary = q.value(2).toString().remove(QStringLiteral("\r\n"));
        r.runTime = Dialect::toDateTime(q.value(3));
        r.viewed = q.value(4).toInt() != 0;
        reminders->append(r);
    }
    return true;
}

Outcome DocumentDetails::deleteAccessLog(const QString& idText)
{
    IdList ids;
    Outcome refusal;
    // An id text that does not parse ends here with the refusal that ParseSelectionIds filled in.
    if (!ParseSelectionIds(idText, &ids, &refusal))
        return refusal;
    QString sql = QStringLiteral("DELETE FROM T_FileOpenLog WHERE ID IN(") + ids.sql() + QLatin1Char(')');
    QVariantList params;
    // A non-manager's ids are narrowed to logs of documents whose Creator is his code. Ids outside
    // that set are skipped without an error.
    if (!m_user.ismanager) {
        sql += QStringLiteral(" AND FileID IN(SELECT ID FROM T_FileInfo WHERE Creator=?)");
        params << m_user.usercode;
    }
    // A single statement, with no transaction and no log line.
    if (!m_db.run(sql, params))
        return Outcome::failed(m_db.lastError());
    return Outcome::done();
}

Outcome DocumentDetails::deleteVersions(qint64 d, const QString& idText)
{
    IdList ids;
    Outcome refusal;
    if (!ParseSelectionIds(idText, &ids, &refusal))
        return refusal;
    // Only the parsing happens here; the chain's rules for which versions may go live in
    // DocumentVersions.
    return DocumentVersions(m_db, m_user).deleteVersions(ids, d);
}

Outcome DocumentDetails::checkVersionImport(qint64 d, bool sharedWithMe)
{
    if (!sharedWithMe)
        return Outcome::done();
    // Only the first share by ID is read, so if the user has several shares of d, the oldest one
    // decides.
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT IsReadOnly FROM T_FileShare WHERE UserCode=? AND FileID=? ORDER BY ID"),
                  {m_user.usercode, d});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    // No share at all stops the import without a message.
    if (!q.next())
        return Outcome::silent();
    // IsReadOnly 0 is the read-only share.
    if (q.value(0).toInt() == 0)
        return Outcome::refused(QCoreApplication::translate("DocumentDetails", "对不起，您没有导入文档的权限。"));
    return Outcome::done();
}

Outcome DocumentDetails::removePlacements(qint64 d, const QString& idText)
{
    IdList ids;
    Outcome refusal;
    if (!ParseSelectionIds(idText, &ids, &refusal))
        return refusal;
    // The lock is read inside the same transaction as the delete and its log lines.
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    // Used after the transaction is open. With no argument it takes the database's last error.
    // Either way it rolls back before returning.
    const auto failed = [this](const QString& error = QString()) {
        const QString text = error.isEmpty() ? m_db.lastError() : error;
        m_db.rollback();
        return Outcome::failed(text);
    };
    bool locked = false;
    QString keyUser;
    qint64 keyFolder = 0;
    QString error;
    if (!readLock(d, &locked, &keyUser, &keyFolder, &error))
        return failed(error);
    // Restricting p.FileID to d keeps ids from the text that belong to another document out of the
    // deletion.
    QString where = QStringLiteral(" WHERE p.ID IN(") + ids.sql() + QStringLiteral(") AND p.FileID=?");
    QVariantList params{d};
    // The grid showed the lock when it was loaded; the lock of now decides.
    if (locked && keyFolder != 0) {
        where += QStringLiteral(" AND p.Zx_Class_ID<>?");
        params << keyFolder;
    }
    // For a non-creator, the subquery matches no row of d, so nothing is selected and nothing is
    // removed.
    if (!m_user.ismanager) {
        where += QStringLiteral(" AND p.FileID IN(SELECT ID FROM T_FileInfo WHERE Creator=?)");
        params << m_user.usercode;
    }
    // The rows that go, with their folders' names for the log lines.
    QList<qint64> removed;
    QStringList folders;
    QString document;
    {
        // The same WHERE and parameters choose the rows to delete, so the log lines name exactly
        // the placements that go. LEFT JOIN keeps a placement whose folder row is missing, with an
        // empty name.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT p.ID, c.MC, f.FileName, f.FileExtName FROM T_Zx_Class_File p "
                                               "LEFT JOIN T_Zx_Class c ON c.ID=p.Zx_Class_ID "
                                               "LEFT JOIN T_FileInfo f ON f.ID=p.FileID") +
                                    where + QStringLiteral(" ORDER BY p.ID"),
                                params);
        if (!q.isActive())
            return failed();
        while (q.next()) {
            removed << q.value(0).toLongLong();
            folders << q.value(1).toString();
            // Every selected row belongs to d, so the name is the same on each pass; the last one
            // is kept.
            document = q.value(2).toString() + QLatin1Char('.') + q.value(3).toString();
        }
    }
    // The DELETE is skipped when nothing qualified, but the transaction is still committed and the
    // call reports done.
    if (!removed.isEmpty() && !m_db.run(QStringLiteral("DELETE FROM T_Zx_Class_File WHERE ID IN(") +
                                        IdList(removed).sql() + QLatin1Char(')')))
        return failed();
    // Writes one log line per removed placement, in the selected ID order, so two removed folders
    // give two lines.
    for (const QString& folder : folders) {
        if (!OperationLog::AddLog(
                m_db, m_user.usercode,
                QStringLiteral("[%1]从公共文件夹[%2]中移除文档:%3").arg(m_user.usercode, folder, document)))
            return failed();
    }
    if (!m_db.commit())
        return failed();
    return Outcome::done();
}

Outcome DocumentDetails::deleteShares(qint64 d, const QString& idText)
{
    IdList ids;
    Outcome refusal;
    if (!ParseSelectionIds(idText, &ids, &refusal))
        return refusal;
    // The lock is read inside this transaction. Every failure from here on rolls it back.
    if (!m_db.transaction())
        return Outcome::failed(m_db.lastError());
    bool locked = false;
    QString keyUser;
    qint64 keyFolder = 0;
    QString error;
    if (!readLock(d, &locked, &keyUser, &keyFolder, &error)) {
        m_db.rollback();
        return Outcome::failed(error);
    }
    // Ids outside d are excluded by FileID=?.
    QString where = QStringLiteral(" WHERE FileID=? AND ID IN(") + ids.sql() + QLatin1Char(')');
    QVariantList params{d};
    // The recipient holding the lock keeps his share, whatever the grid showed.
    if (locked) {
        where += QStringLiteral(" AND UserCode<>?");
        params << keyUser;
    }
    // The select only lists IDs; deleteFoundAndCommit deletes them by ID and logs them.
    return deleteFoundAndCommit(
        d, ids, QStringLiteral("T_FileShare"), QStringLiteral("SELECT ID FROM T_FileShare") + where, params,
        QStringLiteral("删除文档共享，ID为："),
        Outcome::done(QCoreApplication::translate("DocumentDetails", "执行成功。"), Outcome::Icon::Plain));
}

Outcome DocumentDetails::deleteReminders(qint64 d, const QString& idText)
{
    IdList ids;
    Outcome refusal;
    if (!ParseSelectionIds(idText, &ids, &refusal))
        return refusal;
    if (!m_db.transaction())
        return Outcome::failed(m_db.lastError());
    // There is no lock rule for reminders. Only type 3 rows of d that are among the ids can go.
    return deleteFoundAndCommit(
        d, ids, QStringLiteral("T_MessageBox"),
        QStringLiteral("SELECT ID FROM T_MessageBox WHERE MessageType=3 AND FileID=? AND ID IN(") + ids.sql() +
            QLatin1Char(')'),
        {d}, QStringLiteral("删除文档提醒，ID为："), Outcome::done());
}

// The select decides which ids survive. Only those are deleted, in the grid's order, and they form
// the text of the single log line.
Outcome DocumentDetails::deleteFoundAndCommit(qint64 d, const IdList& ids, const QString& table, const QString& select,
                                              const QVariantList& params, const QString& logPrefix,
                                              const Outcome& success)
{
    QList<qint64> found;
    {
        QSqlQuery q = m_db.exec(select, params);
        if (!q.isActive())
            return failAndRollBack();
        while (q.next())
            found << q.value(0).toLongLong();
    }
    // For example, ids 15,12 where the select finds only 12 delete 12 and log only 12.
    const IdList deleted = inOrderOf(ids, found);
    // When nothing qualifies, no DELETE runs and no log line is written, but the commit still
    // happens and success is returned.
    if (!deleted.isEmpty()) {
        if (!m_db.run(QStringLiteral("DELETE FROM ") + table + QStringLiteral(" WHERE ID IN(") + deleted.sql() +
                      QLatin1Char(')')) ||
            !OperationLog::addFileLog(m_db, d, m_user.usercode, logPrefix + deleted.text()))
            return failAndRollBack();
    }
    // At commit time there is nothing left for failAndRollBack to undo, so the error is returned
    // as is.
    if (!m_db.commit())
        return Outcome::failed(m_db.lastError());
    return success;
}
