#pragma once

#include <QString>

class Db;

// What a change of an account does to its PostgreSQL role in per-user mode: each call runs the database's
// pm_account_* function with bound values on the caller's connection, inside the caller's transaction, so that a
// refused role step rolls the T_User change back with it. In shared mode (SQLite, an unconverted PostgreSQL
// database) every call does nothing and succeeds. Errors come back as a whole sentence naming the account.
namespace AccountRoles {

// Whether the database is in per-user mode: T_PelmoraSite exists and says mode = per-user. Read afresh each time
// (one catalogue lookup on an unconverted database): a conversion may happen while a connection lives.
bool perUser(Db& db, bool* on, QString* error);
// The SCRAM-SHA-256 verifier of the password, made by libpq on the client's side, so that the plain password
// never travels in SQL text. Empty with *error on failure (also on SQLite).
QString scramVerifier(Db& db, const QString& roleName, const QString& password, QString* error);

// After the T_User insert: the account's role, with the password's verifier.
bool created(Db& db, const QString& code, const QString& password, QString* error);
// After the T_User update of the account code.
bool renamed(Db& db, const QString& oldCode, const QString& newCode, QString* error);
// Left (locked) accounts cannot sign in: their role is NOLOGIN.
bool locked(Db& db, const QString& code, bool locked, QString* error);
// After the T_User delete.
bool dropped(Db& db, const QString& code, QString* error);
// Sets the role's password and T_User.Pwd (argon2Hash) in one step: a desk may not write that column itself.
bool passwordSet(Db& db, const QString& code, const QString& password, const QString& argon2Hash, QString* error);

} // namespace AccountRoles
