#pragma once

#include "app/ServerConfig.h"
#include "data/CurrentUser.h"
#include "data/Outcome.h"

class Db;

// Checking an account at sign-in, the totals of the status bar, and the password change.
namespace SignIn {

// Opens the client's connection db with the fetched settings; false with the reason.
bool OpenSharedConnection(Db& db, const ServerConfig& config, QString* error);

// An account's row as the sign-in reads it, before its password is checked.
struct AccountRow
{
    bool found = false;
    CurrentUser user; // every field but pwd
    QString stored;   // T_User.Pwd: a hash, or an older row's plain password
    bool locked = false;
};

// Reads the row of an account code (trimmed; bound, compared without letter case, department required). Failed
// on a database error; done otherwise, with row->found telling whether there is one. Without withPassword the
// Pwd column is not read (row->stored stays empty): a desk in per-user mode may not read it.
Outcome readAccount(Db& db, const QString& account, AccountRow* row, bool withPassword = true);
// Whether the password (already reduced to letters and digits) is the row's. A missing row is checked against a
// dummy hash, so the answer takes as long as for a real account. Touches no database: any thread may call it.
bool passwordMatches(const AccountRow& row, const QString& password);
// The refusal of a wrong password or an unknown account: "密码错误！".
QString wrongPasswordText();
// The refusal of a locked account's right password.
QString lockedAccountText();
// Replaces an older row's plain password by a hash made from it (after the password proved right).
bool storeHash(Db& db, int userId, const QString& hash);
// Records in the operation log that a locked account tried to sign in with its right password.
bool logLockedSignIn(Db& db, const QString& usercode);

// Checks the account code (trimmed) and the typed password (reduced to letters and digits) against T_User.
// Both reach SQL as bound values; the account code compares without letter case and *user receives the stored
// form. A row that still holds a plain-text password is accepted once and rehashed. A locked account is logged
// and refused. Refusals carry the exact message to show. *passwordAccepted tells whether the password was
// right, locked account or not (the sign-in remembers or forgets the account in that case). An unknown account
// takes as long as a known one.
Outcome checkAccount(Db& db, const QString& typedAccount, const QString& typedPassword, CurrentUser* user,
                     bool* passwordAccepted = nullptr);

// The stored account *code* (exact letter case) as a signed-in user, without a password: for the operator's tool
// and for processes acting in a user's name. Refused when there is no such account.
Outcome loadAccount(Db& db, const QString& code, CurrentUser* user);

// What the sign-in does after the account is accepted: unviewed messages pop up again, and the operation log
// records the sign-in.
bool resetUnviewedMessages(Db& db, const QString& usercode);
bool logSignIn(Db& db, const QString& usercode);

struct Totals
{
    qint64 ownCount = 0;
    qint64 ownSize = 0;
    qint64 allCount = 0;
    qint64 allSize = 0;
};
// Counts and sizes of every T_FileInfo row, and of the user's own.
Totals documentTotals(Db& db, const QString& usercode);
// "  我的文档总计:" + own count + "份/" + size + "   所有文档总计:" + count + "份/" + size
QString totalsText(const Totals& totals);
// "当前用户：" + name + "(" + code + ")" + "  所在部门：" + department
QString userText(const CurrentUser& user);

// The password dialog: checks the three boxes and stores a new hash for the signed-in user.
Outcome changePassword(Db& db, CurrentUser* user, const QString& oldPassword, const QString& newPassword,
                       const QString& repeated);

} // namespace SignIn
