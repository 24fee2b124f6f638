#pragma once

#include <QString>

class Db;
struct CurrentUser;
struct DocumentRow;

// Whether a document opens writable or read-only for the user, decided from its lock, the side it was opened
// from and the user's shares and folder rights (the first rule that matches wins):
//   own user lock: writable; another user's lock: read-only; a public folder's lock: read-only, even for the
//   creator; opened from a public folder ("2"): writable with the folder right "写入"; opened from the personal
//   side ("1"): writable for the creator and for a share whose IsReadOnly is 1 (which means "may write").
struct OpenDecision
{
    bool readOnly = true;
    // The information box to show, or empty.
    QString message;

    // "状态：可写" or "状态：只读".
    QString statusText() const;

    // flag is "1" (personal side) or "2" (public folder folderId); any other flag opens read-only.
    static bool decide(Db& db, const DocumentRow& row, const QString& flag, qint64 folderId, const CurrentUser& user,
                       OpenDecision* decision, QString* error = nullptr);
};
