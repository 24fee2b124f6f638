#pragma once

#include <QString>

class Db;

// Statements that a service connection runs on behalf of one account, judged by that account's rights: in
// per-user mode a transaction in which the account's role and identity hold (SET LOCAL, so they end with it);
// in shared-account mode nothing changes. Reads only: the transaction is rolled back at the end.
class ActingAccount
{
public:
    ActingAccount(Db& db, const QString& account);
    ~ActingAccount();
    ActingAccount(const ActingAccount&) = delete;
    ActingAccount& operator=(const ActingAccount&) = delete;

    // False with a reason on a database error or an account without a role.
    bool begin(QString* error);

private:
    Db& m_db;
    QString m_account;
    bool m_open = false;
};
