#pragma once

#include <QString>

class Db;

// What T_PelmoraSite records: whether the database enforces each desk's rights itself (per-user mode), its site id
// and the service role. SQLite and unconverted PostgreSQL databases are in shared-account mode (on false).
struct PerUserState
{
    bool on = false;
    QString site;
    QString service;
};

// Converts a PostgreSQL database to per-user mode and back (DESIGN.md, "Per-user mode on PostgreSQL"): a role
// for every account, row-level security and column privileges that mirror the client's rights checks.
namespace PerUserMode {

// Reads the mode from the database; false only when it cannot be read.
bool read(Db& db, PerUserState* state, QString* error = nullptr);
// Converts, as the owner of the tables holding CREATEROLE, in one transaction: a failure leaves the database as it
// was. Refuses SQLite and a database already converted.
bool enable(Db& db, QString* error = nullptr);
// Drops the policies, triggers, functions, the account roles and the group, T_AccountRole and T_PelmoraSite: the
// database is in shared-account mode again, with its documents and accounts. One transaction.
bool disable(Db& db, QString* error = nullptr);
// Accounts with a role and those of them activated (a password set).
bool countAccounts(Db& db, int* activated, int* total, QString* error = nullptr);

} // namespace PerUserMode
