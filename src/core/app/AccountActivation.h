#pragma once

#include "app/SignIn.h"
#include "data/Outcome.h"

class Db;

// The service's side of the first sign-in after the conversion to per-user mode: an account whose role has no
// password yet gets the one whose hash T_User.Pwd holds, once the typed password proved to be it. The role's
// password is stored as a SCRAM verifier made on this side (libpq), so no plain password travels in SQL.
namespace AccountActivation {

struct Candidate
{
    SignIn::AccountRow row; // with its stored hash
    QString roleName;       // empty when the account has no role (shared mode, or not converted)
    bool activated = false;
};

// Reads the account's row and its role, as the service sees them. Failed on a database error only.
Outcome read(Db& service, const QString& account, Candidate* out);
// Whether a right password may activate the account: it exists, is not locked, has a role not yet activated.
bool mayActivate(const Candidate& candidate);
// In one transaction: marks the role activated (refused when another request did first), gives it LOGIN and the
// password, and stores newHash in T_User.Pwd when given (an older row's plain password, hashed).
Outcome activate(Db& service, const Candidate& candidate, const QString& password, const QString& newHash = QString());
// The SCRAM-SHA-256 verifier of a role's password, made by libpq on the connection; empty with *error on failure.
QString scramVerifier(Db& db, const QString& role, const QString& password, QString* error);

} // namespace AccountActivation
