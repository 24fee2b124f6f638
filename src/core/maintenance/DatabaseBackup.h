#pragma once

#include "data/DbUrl.h"
#include "data/Outcome.h"

#include <QString>
#include <QStringList>
#include <functional>

class Db;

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

// Checks a restored database before the restore counts as finished: done when it could be checked (what it found
// is the caller's), failed when it could not. SQLite: the database is checked under its temporary name and only
// then renamed into place, so a killed or failed restore leaves the target as it was. PostgreSQL: the target is
// marked (unfinishedMark) from before pg_restore until the check is done; a killed restore leaves the mark, which
// fsck names and the next restore clears before it starts again.
using Check = std::function<Outcome(const DbUrl& restored)>;
Outcome restore(const DbUrl& url, const QString& inFile, const Check& check = {});

// Files beside target (".name.partial-PID" and SQLite's files of it) left by backups or restores whose process is
// gone; the next backup or restore of that name removes them.
QStringList leftovers(const QString& target);

// The table that marks a PostgreSQL database as holding an unfinished restore.
QString unfinishedMark();
bool isUnfinishedRestore(Db& db);
// What the operator is told about such a database, and about a restore into it that is still running.
QString unfinishedText(const DbUrl& url);
QString restoreRunningText(const DbUrl& url);

// The PostgreSQL program (pg_dump, pg_restore) used: PELMORA_PG_BIN's directory when set, else the PATH.
QString pgProgram(const QString& name);

} // namespace DatabaseBackup
