#pragma once

#include "data/Db.h"
#include "docstore/DocumentRow.h"

#include <QDateTime>
#include <QString>

// Document rows for tests that work on stored content.
class DocumentFixture
{
public:
    // The T_FileInfo columns a test sets; FileSize comes from the file.
    struct NewRow
    {
        QString name;
        QString ext;
        qint64 folderId = 0;
        QString creator;
        qint64 upId = 0;
        bool initial = true;
        int version = 1;
        QDateTime updateTime;
    };

    // Inserts the row and stores the file as its content; the new id. A failed store is only warned about, so
    // that the test's own checks tell what is missing.
    static qint64 insertWithFile(Db& db, const NewRow& row, const QString& path);
    // The row as DocumentRow loads it (empty when it is missing).
    static DocumentRow row(Db& db, qint64 id);
    // Fails the running test when the content check finds anything in the database.
    static void verifyClean(Db& db);
};
