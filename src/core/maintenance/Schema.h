#pragma once

#include <QString>
#include <QStringList>

class Db;

// Creates the tables, indexes and seed rows of a new database. The client itself never creates tables.
namespace Schema {

struct SeedOptions
{
    QString adminPassword;
    QString systemPassword;
    // Stores the blank templates (an empty text document, spreadsheet and presentation) in the blank library.
    bool blankTemplates = false;
};

// Every table of the schema, in an order in which they can be emptied.
QStringList tableNames();
// The names of every table and view in the database (its current schema on PostgreSQL), sorted.
bool presentTables(Db& db, QStringList* names, QString* error = nullptr);
// True when the database already holds any of the schema's tables.
bool hasTables(Db& db, QString* error = nullptr);
// True when the table has the column (names compare without letter case).
bool hasColumn(Db& db, const QString& table, const QString& column);
// Brings a database made by an earlier version up to this one (columns added since); does nothing to a database
// without our tables or one already up to date.
bool upgrade(Db& db, QString* error);
// Creates the tables and indexes and the seed rows in one transaction. Refuses a database that holds any table
// or view, ours or not, and leaves it untouched.
bool install(Db& db, const SeedOptions& seed, QString* error);
// The seed rows alone (department, Admin and system accounts, function-right tree) on empty tables.
bool insertSeed(Db& db, const SeedOptions& seed, QString* error);
// The function-right ids that are granted to Admin: every row of T_Purview, as ",1,2,...,".
QString allRightsText(Db& db);

} // namespace Schema
