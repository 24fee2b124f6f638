#pragma once

#include <QString>

// Names of the PostgreSQL roles of per-user mode, derived the same way by the client (before it has a
// connection) and by the database (SQL pm_role_name).
namespace AccountRole {

// "pm_<site>_<h>": h the first 16 hex digits of SHA-256 of the UTF-8 of the lower-cased account code.
QString roleName(const QString& site, const QString& account);
// "pm_<site>_users": the group holding every privilege a desk needs.
QString groupName(const QString& site);

} // namespace AccountRole
