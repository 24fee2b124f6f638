#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "data/RightsStrings.h"

#include <QList>
#include <QString>

class Db;

// The members of one public folder and their rights, as the member grid of the public-folder window shows and
// saves them. Membership lives in every user's ZxFwQX: a user is a member when his string holds an entry for the
// folder.
class FolderMembers
{
public:
    struct Member
    {
        qint64 id = 0;
        QString department;                // path text of the main department
        QString display;                   // ZH + "(" + XM + ")"
        bool root = false;                 // one of his entries for the folder has root flag "1"
        RightsStrings::MemberTicks rights; // the rights of his entry for the folder (the last one)
    };
    // One row of the grid at the save: the user and his ticks (the root column is not read).
    struct Row
    {
        qint64 userId = 0;
        RightsStrings::MemberTicks ticks;
    };

    // One line of the access view: a user who reaches the folder, and how.
    struct Access
    {
        enum class Source { Own, Inherited, Shared };
        qint64 userId = 0;
        QString display;    // ZH + "(" + XM + ")"
        QString department; // path text of the main department
        Source source = Source::Own;
        QString fromPath;                  // Inherited: the folder whose entry decides
        RightsStrings::MemberTicks rights; // Own and Inherited: the deciding entry's rights
        bool writable = false;             // Shared: the share lets him write
    };

    FolderMembers(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The folder's members in user id order, with a fixed number of statements.
    bool load(qint64 folderId, QList<Member>* members, QString* error = nullptr);
    // "移除成员" of a grid row: the folder's creator cannot be removed ("公共文件夹创建者不能移除。").
    Outcome checkRemove(qint64 folderId, qint64 userId);
    // "保存列表": every user's entry for the folder is removed and each row's user gets the entry its ticks give
    // (read whenever read or write is ticked; root flag "0" when one of his root entries is an ancestor of the
    // folder). Users whose rows are missing are skipped. One transaction: a failure leaves every string as it
    // was. Each user's row is locked before it is read, so that a save of another folder's members running at
    // the same time loses nothing. Refused for a user who may not manage the folder's members; "保存成功。".
    Outcome save(qint64 folderId, const QList<Row>& rows);
    // "保存列表" of a grid that was filled with shown: only what the grid changed is written. A user whose row was
    // removed loses his entry for the folder, a user added or whose ticks changed gets the entry his ticks give,
    // and every other user keeps what is stored now: two desks saving the same folder's members keep each other's
    // changes to different users (for the same user the later save wins).
    Outcome save(qint64 folderId, const QList<Row>& rows, const QList<Row>& shown);

    // Everyone who reaches the folder: each user who sees it in his public tree with the entry that decides his
    // rights there (his own, or an ancestor's he inherits), in user id order; with fileId, then the users the
    // document is shared with. Only for those who may manage the folder's members (as the save).
    Outcome access(qint64 folderId, qint64 fileId, QList<Access>* lines);

private:
    // Whether the signed-in user may manage the folder's members: a manager, its creator or 成员管理 on it.
    Outcome mayManage(qint64 folderId);
    // rows, and for a merge the grid as shown (nullptr: the rows are the whole list).
    Outcome write(qint64 folderId, const QList<Row>& rows, const QList<Row>* shown);

    Db& m_db;
    CurrentUser m_user;
};
