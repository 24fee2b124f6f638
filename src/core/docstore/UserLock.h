#pragma once

#include <QString>

class Db;

// The user lock of one row (IsKey 1, KeyUser = the holder): released when the document window showing the row
// closes. A public folder's lock on the row stays.
class UserLock
{
public:
    // Frees the row when usercode holds a user lock on it; any other row is left alone.
    static bool release(Db& db, qint64 fileId, const QString& usercode, QString* error = nullptr);
};
