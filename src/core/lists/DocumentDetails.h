#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "docstore/DocumentRow.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class IdList;

// The grids of the detail panel for one document D (a default row): its access log, versions, public-folder
// placements, shares and reminders, and the deletions their toolbars offer. Each deletion runs with its log line
// in one transaction; rows that may not go are left out without a word.
class DocumentDetails
{
public:
    struct LogEntry
    {
        qint64 id = 0;
        QString account; // ZH
        QString name;    // Xm
        QString text;    // Cznr
        QDateTime time;
    };
    struct Placement
    {
        qint64 id = 0;
        qint64 folderId = 0;
        QString folderPath;
        QDateTime addTime;
        bool holdsLock = false; // the folder holds D's lock
    };
    struct Share
    {
        qint64 id = 0;
        QString userCode;
        QString userText; // "zh(xm)"; the code alone when the user no longer exists
        bool writable = false;
        bool holdsLock = false; // the recipient holds D's user lock
        QDateTime addTime;
    };
    struct Reminder
    {
        qint64 id = 0;
        bool timed = false;
        QString summary; // the text without CR LF pairs
        QDateTime runTime;
        bool viewed = false;
    };

    DocumentDetails(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Entries of users that no longer exist are left out; newest first.
    bool loadAccessLog(qint64 d, QList<LogEntry>* entries, QString* error = nullptr);
    // D and the rows of its chain by ascending FileVers.
    bool loadVersions(qint64 d, QList<DocumentRow>* rows, QString* error = nullptr);
    bool loadPlacements(qint64 d, QList<Placement>* placements, QString* error = nullptr);
    bool loadShares(qint64 d, QList<Share>* shares, QString* error = nullptr);
    bool loadReminders(qint64 d, QList<Reminder>* reminders, QString* error = nullptr);

    // Id lists are the grid's ids as text ("12,15"); anything but integers fails with a message.

    static QString deleteAccessLogQuestion();
    static QString removePlacementsQuestion();
    static QString deleteSharesQuestion();
    static QString deleteRemindersQuestion();

    // A manager deletes any of the entries; anyone else only entries of documents he created.
    Outcome deleteAccessLog(const QString& ids);
    // The version deletion of the chain (DocumentVersions::deleteVersions) for the grid's ids.
    Outcome deleteVersions(qint64 d, const QString& ids);
    // Whether the user may import versions of d from this list: in a shared-with-me list (sharedWithMe) his share
    // must exist (silent stop) and allow writing ("对不起，您没有导入文档的权限。").
    Outcome checkVersionImport(qint64 d, bool sharedWithMe);
    // Removes placements of d, never the one of the folder holding d's lock; a user who is neither manager nor
    // creator of d removes nothing. Each removed placement writes its log line, in the same transaction.
    Outcome removePlacements(qint64 d, const QString& ids);
    // Deletes shares of d, never the one of the recipient holding d's lock, and logs "删除文档共享，ID为：" + ids on d.
    // Done carries "执行成功。" (plain).
    Outcome deleteShares(qint64 d, const QString& ids);
    // Deletes reminders of d and logs "删除文档提醒，ID为：" + ids on d; done without a message.
    Outcome deleteReminders(qint64 d, const QString& ids);

private:
    // The lock of d: whether it is locked, and by which user and folder.
    bool readLock(qint64 d, bool* locked, QString* keyUser, qint64* keyFolder, QString* error);
    Outcome failAndRollBack();
    // In the open transaction: deletes from table the rows of ids that select (their ID column) finds, logs
    // logPrefix + their ids on d, and commits; success when all went through.
    Outcome deleteFoundAndCommit(qint64 d, const IdList& ids, const QString& table, const QString& select,
                                 const QVariantList& params, const QString& logPrefix, const Outcome& success);

    Db& m_db;
    CurrentUser m_user;
};
