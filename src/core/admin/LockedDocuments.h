#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QList>
#include <QString>

class Db;

// Documents under a user lock (IsKey 1, KeyUser the holder). A lock outlives a client that crashed; managers
// see the list and can release a lock: the release writes its log line and tells the holder, in one
// transaction.
class LockedDocuments
{
public:
    struct Row
    {
        qint64 fileId = 0;
        QString name;   // FileName + "." + FileExtName
        QString holder; // account code
        QString holderName;
        QDateTime since; // the holder's last access line on the document, else the document's update time
        QString folder;  // personal folder path
    };

    LockedDocuments(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Only managers (IsManager not 0, read afresh) may list and release.
    Outcome list(QList<Row>* rows);
    static QString releaseQuestion()
    {
        return QCoreApplication::translate("LockedDocuments", "确定解除选中文档的锁定吗？");
    }
    // Releases the user lock of the document when it is still held by holder (as listed); a folder lock on the
    // row stays. Refused when the lock changed meanwhile.
    Outcome release(qint64 fileId, const QString& holder);

private:
    Outcome checkManager();

    Db& m_db;
    CurrentUser m_user;
};
