/*
 * Implements the sign-in steps over a Db connection. readAccount loads the T_User row joined with
 * its department, passwordMatches verifies the password against the stored hash or a dummy one,
 * and checkAccount chains them: it rehashes a plain-text password once that password proves right,
 * and it refuses a locked account only after the password check. After an accepted account,
 * resetUnviewedMessages and logSignIn follow, while documentTotals and the text helpers feed the
 * status bar. Results come back as Outcome values: failed for database errors, refused with the
 * message to show.
 */
#include "app/SignIn.h"

#include "app/PasswordHash.h"
#include "data/AccountRoles.h"
#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/TextRoutines.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace SignIn {

bool OpenSharedConnection(Db& db, const ServerConfig& config, QString* error)
{
    DbUrl url;
    // Settings that cannot form a database url stop here, before any connection attempt.
    if (!config.toDbUrl(&url, error))
        return false;
    return db.open(url, error);
}

Outcome readAccount(Db& db, const QString& account, AccountRow* row, bool withPassword)
{
    *row = AccountRow();
    // The %1 slot holds either the Pwd column or an empty literal, so without withPassword the
    // column is never read. The account code is bound rather than spliced in, and the INNER JOIN
    // makes an account with no department row read as not found.
    QSqlQuery q = db.exec(QStringLiteral("SELECT T_User.ID AS id, T_User.ZH AS usercode, T_User.UserQX, T_User.HxFwQX,"
                                         " T_User.ZxFwQX, T_User.XM AS xm, %1 AS pwd, T_Dept.ID AS DeptID,"
                                         " T_Dept.MC AS bmmc, T_User.IsManager AS ismanager, T_User.IsUse AS isuse"
                                         " FROM T_User INNER JOIN T_Dept ON T_User.Dept_ID=T_Dept.ID WHERE T_User.ZH=?")
                              .arg(withPassword ? QStringLiteral("T_User.Pwd") : QStringLiteral("''")),
                          {account.trimmed()});
    if (!q.isActive())
        return Outcome::failed(db.lastError());
    // No row is still done; callers tell an unknown account from an error by row->found, not by
    // the Outcome.
    if (!q.next())
        return Outcome::done();
    row->found = true;
    row->stored = q.value(QStringLiteral("pwd")).toString();
    CurrentUser& u = row->user;
    u.id = q.value(QStringLiteral("id")).toInt();
    u.usercode = q.value(QStringLiteral("usercode")).toString();
    u.xm = q.value(QStringLiteral("xm")).toString();
    u.DeptID = q.value(QStringLiteral("DeptID")).toString();
    u.bmmc = q.value(QStringLiteral("bmmc")).toString();
    u.ismanager = q.value(QStringLiteral("ismanager")).toInt() != 0;
    u.userqx = q.value(QStringLiteral("UserQX")).toString();
    u.hxfwqx = q.value(QStringLiteral("HxFwQX")).toString();
    u.zxfwqx = q.value(QStringLiteral("ZxFwQX")).toString();
    // Any non-zero IsUse value counts as locked.
    row->locked = q.value(QStringLiteral("isuse")).toInt() != 0;
    return Outcome::done();
}

bool passwordMatches(const AccountRow& row, const QString& password)
{
    // Verify runs even for a missing row, and its result is combined with found only afterwards,
    // so both paths do the same hashing work.
    const bool matches = PasswordHash::verify(password, row.found ? row.stored : PasswordHash::dummyHash());
    return row.found && matches;
}

QString wrongPasswordText()
{
    return QCoreApplication::translate("SignIn", "密码错误！");
}

QString lockedAccountText()
{
    return QCoreApplication::translate("SignIn", "对不起，此帐户已被锁定！请与系统管理员联系。");
}

bool storeHash(Db& db, int userId, const QString& hash)
{
    // An empty hash returns false without touching the database, because the && short-circuits.
    return !hash.isEmpty() && db.run(QStringLiteral("UPDATE T_User SET Pwd=? WHERE ID=?"), {hash, userId});
}

bool logLockedSignIn(Db& db, const QString& usercode)
{
    return OperationLog::AddLog(db, usercode,
                                QStringLiteral("[") + usercode + QStringLiteral("]登录，帐户已锁定，不允许登录。"));
}

Outcome checkAccount(Db& db, const QString& typedAccount, const QString& typedPassword, CurrentUser* user,
                     bool* passwordAccepted)
{
    // Cleared first, so every early return below reports the password as not accepted.
    if (passwordAccepted)
        *passwordAccepted = false;
    const QString account = typedAccount.trimmed();
    const QString password = KeepLettersDigits(typedPassword);
    // A password made only of characters that the reduction drops ends up empty and is refused
    // like a blank one.
    if (account.isEmpty() || password.isEmpty())
        return Outcome::refused(QCoreApplication::translate("SignIn", "帐号与密码不能为空！"));

    AccountRow row;
    const Outcome read = readAccount(db, account, &row);
    if (!read.ok())
        return read;
    // An unknown account and a wrong password get the same text.
    if (!passwordMatches(row, password))
        return Outcome::refused(wrongPasswordText());

    CurrentUser u = row.user;
    // pwd keeps the reduced plain password; changePassword later compares the typed old password
    // against it.
    u.pwd = password;
    // An older database kept the password in clear: replace it by a hash now that it proved right.
    if (!PasswordHash::isHash(row.stored))
        storeHash(db, u.id, PasswordHash::hash(password));
    *user = u;
    // The user and the flag are filled before the lock check, so a locked account with the right
    // password still reports both.
    if (passwordAccepted)
        *passwordAccepted = true;
    // The lock is checked only after the password matched, so a wrong password on a locked account
    // gets the wrong-password text.
    if (row.locked) {
        logLockedSignIn(db, u.usercode);
        return Outcome::refused(lockedAccountText());
    }
    return Outcome::done();
}

Outcome loadAccount(Db& db, const QString& code, CurrentUser* user)
{
    // Unlike readAccount, the code is not trimmed, and a missing department still yields the
    // account with empty department fields. The columns are read back by position, in the SELECT's
    // order.
    QSqlQuery q = db.exec(QStringLiteral("SELECT T_User.ID, T_User.ZH, T_User.XM, T_User.Dept_ID, T_Dept.MC,"
                                         " T_User.IsManager, T_User.UserQX, T_User.HxFwQX, T_User.ZxFwQX"
                                         " FROM T_User LEFT JOIN T_Dept ON T_User.Dept_ID=T_Dept.ID WHERE T_User.ZH=?"),
                          {code});
    if (!q.isActive())
        return Outcome::failed(db.lastError());
    // Read by the operator's tool and by tests, never shown in the client.
    if (!q.next())
        return Outcome::refused(QStringLiteral("there is no account \"%1\"").arg(code));
    // pwd stays unset, since this path never reads a password.
    CurrentUser u;
    u.id = q.value(0).toInt();
    u.usercode = q.value(1).toString();
    u.xm = q.value(2).toString();
    u.DeptID = q.value(3).toString();
    u.bmmc = q.value(4).toString();
    u.ismanager = q.value(5).toInt() != 0;
    u.userqx = q.value(6).toString();
    u.hxfwqx = q.value(7).toString();
    u.zxfwqx = q.value(8).toString();
    *user = u;
    return Outcome::done();
}

bool resetUnviewedMessages(Db& db, const QString& usercode)
{
    // Only those that were on a screen: a message claimed by a desk still signed in waits there for its popup.
    return db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=0 WHERE UserCode=? AND Is_View=0 AND Is_Show=1"),
                  {usercode});
}

bool logSignIn(Db& db, const QString& usercode)
{
    return OperationLog::AddLog(db, usercode, QStringLiteral("[") + usercode + QStringLiteral("]登录系统"));
}

Totals documentTotals(Db& db, const QString& usercode)
{
    Totals t;
    // One pass over T_FileInfo: COUNT and SUM cover all rows, and the CASE sums cover the user's
    // own. usercode is bound twice, once for each placeholder.
    QSqlQuery q = db.exec(QStringLiteral("SELECT COUNT(*), SUM(FileSize), SUM(CASE WHEN Creator=? THEN 1 ELSE 0 END),"
                                         " SUM(CASE WHEN Creator=? THEN FileSize ELSE 0 END) FROM T_FileInfo"),
                          {usercode, usercode});
    // Without a result row all four totals stay zero; on an empty table the SUMs come back NULL,
    // which toLongLong reads as 0.
    if (q.next()) {
        t.allCount = q.value(0).toLongLong();
        t.allSize = q.value(1).toLongLong();
        t.ownCount = q.value(2).toLongLong();
        t.ownSize = q.value(3).toLongLong();
    }
    return t;
}

QString totalsText(const Totals& t)
{
    return QCoreApplication::translate("SignIn", "  我的文档总计:%1份/%2   所有文档总计:%3份/%4")
        .arg(QString::number(t.ownCount), SizeText(t.ownSize), QString::number(t.allCount), SizeText(t.allSize));
}

QString userText(const CurrentUser& user)
{
    return QCoreApplication::translate("SignIn", "当前用户：%1(%2)  所在部门：%3")
        .arg(user.xm, user.usercode, user.bmmc);
}

Outcome changePassword(Db& db, CurrentUser* user, const QString& oldPassword, const QString& newPassword,
                       const QString& repeated)
{
    // Each of the three boxes is refused when blank after trimming.
    if (oldPassword.trimmed().isEmpty() || newPassword.trimmed().isEmpty() || repeated.trimmed().isEmpty())
        return Outcome::refused(QCoreApplication::translate("SignIn", "密码不能为空。"));
    // The comparison is untrimmed and against the password kept at sign-in, which is its
    // letters-and-digits form.
    if (oldPassword != user->pwd)
        return Outcome::refused(QCoreApplication::translate("SignIn", "原始密码错误，请重新输入。"));
    // The new and repeated passwords are compared trimmed, and the trimmed form is what gets
    // hashed and stored.
    if (newPassword.trimmed() != repeated.trimmed())
        return Outcome::refused(QCoreApplication::translate("SignIn", "两次密码输入不匹配。"));
    const QString fresh = newPassword.trimmed();
    const QString hash = PasswordHash::hash(fresh);
    // In per-user mode a desk may not write Pwd: the database's function sets it together with the role's password.
    bool perUser = false;
    QString error;
    // An empty hash or a failure to learn the mode aborts before any write; the message falls back
    // to fixed text when no error was reported.
    if (hash.isEmpty() || !AccountRoles::perUser(db, &perUser, &error))
        return Outcome::failed(error.isEmpty() ? QStringLiteral("cannot hash the password") : error);
    // The error message prefers AccountRoles' own text, then the connection's last error, then
    // fixed text.
    if (perUser ? !AccountRoles::passwordSet(db, user->usercode, fresh, hash, &error)
                : !db.run(QStringLiteral("UPDATE T_User SET Pwd=? WHERE ZH=?"), {hash, user->usercode}))
        return Outcome::failed(!error.isEmpty()           ? error
                               : db.lastError().isEmpty() ? QStringLiteral("cannot store the password")
                                                          : db.lastError());
    // Updated only after the store succeeded, so a failed change leaves the old password in force
    // for the next change.
    user->pwd = fresh;
    return Outcome::done(QCoreApplication::translate("SignIn", "密码修改成功。"), Outcome::Icon::Question);
}

} // namespace SignIn
