#pragma once

#include "Outcome.h"

class Db;

// Ends the administration windows' write transactions: commits a done outcome, rolls back any other one. A
// failed outcome without its own text takes the database's error.
namespace AdminTransaction {
Outcome finish(Db& db, const Outcome& outcome);
} // namespace AdminTransaction
