#pragma once

#include "data/DbUrl.h"
#include "data/Outcome.h"

#include <QString>

// Whole-database backups for the operator. A backup is a consistent copy taken while clients go on working:
// SQLite's own "VACUUM INTO" inside one read transaction, or pg_dump's custom format (one snapshot) for
// PostgreSQL. The copy is written beside the target under a temporary name, flushed to disk and renamed, so a
// backup file is either complete or absent. A restore goes only into an empty database and stores everything or
// nothing.
//
// Outcomes: done with a one-line summary; refused (the input is not what the command needs: a target that holds
// tables, a file that is not a backup of this kind) with the reason; failed (a database or tool error).
namespace DatabaseBackup {

// The kind of a backup file by its first bytes.
enum class FileKind { Missing, Unknown, Sqlite, PgCustom };
FileKind fileKind(const QString& path);

Outcome backup(const DbUrl& url, const QString& outFile);
Outcome restore(const DbUrl& url, const QString& inFile);

// The PostgreSQL program (pg_dump, pg_restore) used: PELMORA_PG_BIN's directory when set, else the PATH.
QString pgProgram(const QString& name);

} // namespace DatabaseBackup
