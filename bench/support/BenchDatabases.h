#pragma once

#include <QString>
#include <functional>

class Db;

// The databases a benchmark measures on: a fresh SQLite file, then (when a PostgreSQL URL is given) a scratch
// database created on that server for the run. Both get the schema with its seed rows.
namespace BenchDatabases {

using Bench = std::function<void(Db& db, const QString& label)>;

// Runs bench on each database ("SQLite", "PostgreSQL"); with keep, the SQLite file and the PostgreSQL database
// are left behind and named. Returns the program's exit status: 1 when a database could not be made.
int runOnEach(const QString& pgUrl, bool keep, const Bench& bench);

} // namespace BenchDatabases
