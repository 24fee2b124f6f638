#pragma once

#include "data/Outcome.h"

#include <QString>

class Db;

// The personal folders a user owns: the folders named by the user's HxFwQX and every folder below them, read
// afresh from the database (the rights string may have changed since sign-in).
namespace PersonalFolders {

// Whether folderId is one of the user's personal folders. False with *error set on a database error.
bool owns(Db& db, const QString& usercode, qint64 folderId, bool* owned, QString* error);

// Begins a write transaction and checks that folderId is one of the user's folders. Done when both hold, with the
// transaction left open for the caller; otherwise the transaction is rolled back and the outcome says why
// (refused with notOwned when the folder is not the user's).
Outcome beginWritingInto(Db& db, const QString& usercode, qint64 folderId, const QString& notOwned);

} // namespace PersonalFolders
