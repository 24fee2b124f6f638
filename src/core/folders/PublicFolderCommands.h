#pragma once

#include "data/CurrentUser.h"
#include "data/FolderTable.h"
#include "data/Outcome.h"

#include <QList>
#include <QString>

class Db;

// What the public-folder window asks of the database for its folder: the subfolders it shows, the way up, and
// the toolbar commands on the placed documents. Rights are checked here, against the database, for the signed-in
// user; visibleIds is the session's PublicVisibleIds.
class PublicFolderCommands
{
public:
    PublicFolderCommands(Db& db, const CurrentUser& user, const QString& visibleIds)
        : m_db(db), m_user(user), m_visibleIds(visibleIds)
    {
    }

    static QString lockQuestion();
    static QString removeQuestion();

    // The folder's subfolders that are in the visible list, in id order.
    bool subfolders(qint64 folderId, QList<FolderRow>* rows, QString* error = nullptr);
    // Where "返回至上级" leads: the folder's parent when it is visible, else 0 (the user stays where he is, so
    // that he never climbs above the highest folder he may see).
    qint64 parentForUp(qint64 folderId, QString* error = nullptr);

    // Whether the user holds the right on the folder (a name of the six rights).
    bool hasRight(qint64 folderId, const QString& rightName);
    // "下载文档": refused without the read right.
    Outcome checkDownload(qint64 folderId);
    // "解锁锁定" on the listed documents placed in the folder, judged by their state before the change: a free
    // one is locked by the folder, one locked by this folder is freed, one locked by a user or another folder
    // stays. Refused without the right "解锁锁定"; "锁定解锁成功。" when done. Each direction writes its log line.
    Outcome toggleLocks(qint64 folderId, const QString& ids);
    // "移除文档": a manager removes the placements of free documents; the folder's creator also those with a
    // user lock; documents locked by a folder stay for both; anyone else is refused (both read afresh).
    // "移除成功。" when every listed placement went; otherwise how many went and which stayed and why (refused
    // when none went). The removal writes its log line.
    Outcome removePlacements(qint64 folderId, const QString& ids);
    // The "成员" tab: open to managers, to holders of "成员管理" on the folder and to its creator.
    bool mayManageMembers(qint64 folderId);
    bool isCreator(qint64 folderId);

private:
    bool folderName(qint64 folderId, QString* name);
    // One T_Log line: "[account]" + phrase + the documents' names.
    bool log(const QString& phrase, const QStringList& names);

    Db& m_db;
    CurrentUser m_user;
    QString m_visibleIds;
};
