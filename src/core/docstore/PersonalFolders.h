#pragma once

#include <QString>

class Db;

// The personal folders a user owns: the folders named by the user's HxFwQX and every folder below them, read
// afresh from the database (the rights string may have changed since sign-in).
namespace PersonalFolders {

// Whether folderId is one of the user's personal folders. False with *error set on a database error.
bool owns(Db& db, const QString& usercode, qint64 folderId, bool* owned, QString* error);

} // namespace PersonalFolders
