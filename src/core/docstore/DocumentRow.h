#pragma once

#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class IdList;

// One T_FileInfo row as the document store reads it: a document, a version, an attachment or a template.
struct DocumentRow
{
    qint64 id = 0;
    QString fileName;
    QString fileExtName;
    qint64 fileSize = 0;
    qint64 folderId = 0; // FileHXClass
    QString creator;
    qint64 upId = 0;
    int fileVers = 0;
    bool isCsbb = false; // initial version
    bool isKey = false;
    QString keyUser;
    qint64 keyPublicFolder = 0;
    QDateTime addTime;
    QDateTime updateTime;

    // name.ext
    QString displayName() const { return fileName + QLatin1Char('.') + fileExtName; }
    // The id shares, placements and reminders refer to: UpID, or the row's own id for a default row.
    qint64 documentId() const { return upId == 0 ? id : upId; }

    // Inside a transaction: takes the row's write lock until the transaction ends (on SQLite the database's),
    // so that what is read of it and its chain next stays true until the commit. *exists tells whether the row
    // is there; false on a database error.
    static bool lock(Db& db, qint64 id, bool* exists);
    // Reads one row; false with an empty error when it does not exist.
    static bool load(Db& db, qint64 id, DocumentRow* row, QString* error = nullptr);
    // Reads the listed rows in the list's order; ids that name no row are left out.
    static bool loadList(Db& db, const IdList& ids, QList<DocumentRow>* rows, QString* error = nullptr);
};
