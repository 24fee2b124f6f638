#pragma once

#include <QString>

// The PostgreSQL role of an account in per-user mode: "pm_" + site + "_" + the first 16 hex digits of SHA-256 of
// the UTF-8 of the lower-cased account code. Account codes compare without case, may be Chinese and may be renamed;
// the digest is a valid identifier of fixed length that a client derives before it has a connection.
namespace AccountRole {
QString roleName(const QString& site, const QString& account);
} // namespace AccountRole
