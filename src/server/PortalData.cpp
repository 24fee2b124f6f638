/*
 * Reads from the database what the portal's pages show, plus a stamp that ties a session to the
 * account's stored password and lock state. currentStamp recomputes that stamp from the account
 * row on demand. startPage gathers the name, recent documents, shared documents and waiting
 * messages in four queries. visibleDocuments narrows a list of ids to the documents the account
 * may see. Each reader returns false with *error set from Db::lastError when a statement fails.
 */
#include "PortalData.h"

#include "data/Db.h"
#include "data/Dialect.h"

#include <QCryptographicHash>
#include <QSqlQuery>

namespace PortalData {

namespace {

// Expects the columns in kDocumentColumns' order; the name joins FileName and FileExtName with a
// dot, so "report" and "docx" give "report.docx".
Document readDocument(const QSqlQuery& q)
{
    Document d;
    d.id = q.value(0).toLongLong();
    d.name = q.value(1).toString() + QLatin1Char('.') + q.value(2).toString();
    d.size = q.value(3).toLongLong();
    d.creator = q.value(4).toString();
    d.updateTime = Dialect::toDateTime(q.value(5));
    return d;
}

// readDocument reads these by index 0 to 5, so any column added after them, such as IsReadOnly in
// the shared query, starts at index 6.
const QString kDocumentColumns = QStringLiteral(
    "T_FileInfo.ID, T_FileInfo.FileName, T_FileInfo.FileExtName, T_FileInfo.FileSize, T_FileInfo.Creator,"
    " T_FileInfo.UpdateTime");

} // namespace

QByteArray stamp(const QString& storedPassword, bool locked)
{
    // A digest, so that the session store holds nothing a password could be checked against.
    QByteArray text = storedPassword.toUtf8();
    // The NUL keeps the password text apart from the lock letter, so a change to either the stored
    // password or IsUse gives a different digest.
    text += '\0';
    text += locked ? 'L' : 'U';
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

// An account with no row, or whose Dept_ID matches no T_Dept row because of the inner join, leaves
// *out empty and still returns true, so the caller can tell an absent account from a failed read.
bool currentStamp(Db& db, const QString& usercode, QByteArray* out, QString* error)
{
    out->clear();
    QSqlQuery q = db.exec(QStringLiteral("SELECT T_User.Pwd, T_User.IsUse FROM T_User INNER JOIN T_Dept ON"
                                         " T_User.Dept_ID=T_Dept.ID WHERE T_User.ZH=?"),
                          {usercode});
    if (!q.isActive()) {
        *error = db.lastError();
        return false;
    }
    if (q.next())
        *out = stamp(q.value(0).toString(), q.value(1).toInt() != 0);
    return true;
}

bool startPage(Db& db, const QString& usercode, StartPage* out, QString* error)
{
    // Built in a local and assigned to *out only after all four queries succeed, so a failure
    // leaves *out as it was.
    StartPage page;
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT T_User.XM, T_Dept.MC FROM T_User LEFT JOIN T_Dept ON"
                                             " T_User.Dept_ID=T_Dept.ID WHERE T_User.ZH=?"),
                              {usercode});
        if (!q.isActive()) {
            *error = db.lastError();
            return false;
        }
        // An unknown account gives an empty name and department, not a failure; the left join
        // keeps a user whose department is gone.
        if (q.next()) {
            page.name = q.value(0).toString();
            page.department = q.value(1).toString();
        }
    }
    {
        // Only the account's own top-level (UpID=0) documents that are neither deleted nor IsMB,
        // newest first; ID DESC orders equal times.
        QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kDocumentColumns +
                                  QStringLiteral(" FROM T_FileInfo WHERE Creator=? AND UpID=0 AND IsDel=0 AND IsMB=0"
                                                 " ORDER BY UpdateTime DESC, ID DESC LIMIT ") +
                                  QString::number(RecentCount),
                              {usercode});
        if (!q.isActive()) {
            *error = db.lastError();
            return false;
        }
        while (q.next())
            page.recent << readDocument(q);
    }
    {
        QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kDocumentColumns +
                                  QStringLiteral(", T_FileShare.IsReadOnly FROM T_FileShare INNER JOIN T_FileInfo ON"
                                                 " T_FileInfo.ID=T_FileShare.FileID WHERE T_FileShare.UserCode=? AND"
                                                 " T_FileInfo.IsDel=0 ORDER BY T_FileShare.AddTime DESC,"
                                                 " T_FileShare.ID DESC LIMIT ") +
                                  QString::number(SharedCount),
                              {usercode});
        if (!q.isActive()) {
            *error = db.lastError();
            return false;
        }
        while (q.next()) {
            Document d = readDocument(q);
            // IsReadOnly=1 means the recipient may write.
            d.writable = q.value(6).toInt() == 1;
            page.shared << d;
        }
    }
    {
        // Waiting: not viewed yet, and due (immediate, or timed and its time has come).
        QSqlQuery q = db.exec(QStringLiteral("SELECT ID, MessageInfo, AddTime, Is_Run, FileID FROM T_MessageBox"
                                             " WHERE UserCode=? AND Is_View=0 AND (Is_Run<>1 OR Run_Time<=?)"
                                             " ORDER BY AddTime DESC, ID DESC LIMIT ") +
                                  QString::number(MessageCount),
                              {usercode, QDateTime::currentDateTime()});
        if (!q.isActive()) {
            *error = db.lastError();
            return false;
        }
        while (q.next()) {
            Message m;
            m.id = q.value(0).toLongLong();
            m.text = q.value(1).toString();
            m.addTime = Dialect::toDateTime(q.value(2));
            // Is_Run=1 marks a timed message, the same value the WHERE clause checks against
            // Run_Time.
            m.timed = q.value(3).toInt() == 1;
            m.fileId = q.value(4).toLongLong();
            page.messages << m;
        }
    }
    *out = page;
    return true;
}

// Ids the account neither created nor received by a share or a message are dropped without an
// error, and the rest come back in ascending ID order, not in the order asked. An empty list
// returns true without a query.
bool visibleDocuments(Db& db, const QString& usercode, const IdList& ids, QList<Document>* out, QString* error)
{
    out->clear();
    if (ids.isEmpty())
        return true;
    // ids.sql() holds checked integers only.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + kDocumentColumns +
                              QStringLiteral(" FROM T_FileInfo WHERE T_FileInfo.ID IN(") + ids.sql() +
                              QStringLiteral(") AND (T_FileInfo.Creator=? OR T_FileInfo.ID IN(SELECT FileID FROM"
                                             " T_FileShare WHERE UserCode=?) OR T_FileInfo.ID IN(SELECT FileID FROM"
                                             " T_MessageBox WHERE UserCode=?)) ORDER BY T_FileInfo.ID"),
                          {usercode, usercode, usercode});
    if (!q.isActive()) {
        *error = db.lastError();
        return false;
    }
    while (q.next())
        *out << readDocument(q);
    return true;
}

} // namespace PortalData
