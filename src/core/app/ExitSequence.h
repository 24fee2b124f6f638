#pragma once

#include <QString>

class Db;

// What the client does when it ends: the user's editing locks are released and the import working directory
// is emptied. Each step ignores the failure of the others.
namespace ExitSequence {
bool releaseUserLocks(Db& db, const QString& usercode);
void run(Db& db, const QString& usercode);
} // namespace ExitSequence
