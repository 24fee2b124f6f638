#pragma once

#include "data/Outcome.h"

#include <QString>

class Db;

// The write transaction of one administration step. Alone it is a transaction of its own (Db::writeTransaction);
// inside a caller's transaction (the operator tool's import runs every row in one) it is a savepoint, so that a
// refused row is undone without undoing the rows before it. On PostgreSQL begin() can lock a table against
// other writers for the checks that follow.
class AdminTransaction
{
public:
    explicit AdminTransaction(Db& db) : m_db(db) {}
    bool begin(const QString& lockTable = QString());
    // Commits (or releases the savepoint) for a done outcome, rolls back for any other. A failed outcome without
    // its own text takes the database's error.
    Outcome finish(const Outcome& outcome);

private:
    Db& m_db;
    bool m_nested = false;
};
