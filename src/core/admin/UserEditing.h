#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "data/TreeNode.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Db;

// User accounts (T_User) for the users window and the operator tool. A save checks every field, then writes the
// row, its log line and (for "自动新建") the new root folder in one write transaction: a refusal or a failure
// leaves nothing behind. Passwords are never read back; a new one is stored as a hash. Every change checks the
// acting account's users right (function right 2) afresh when it runs.
class UserEditing
{
public:
    // One row of the public-folder grid: the folder, its "根" box and the six rights as "0"/"1" characters.
    struct FolderRow
    {
        qint64 folderId = 0;
        bool root = true;
        QString rights = QStringLiteral("000000");
    };

    struct Fields
    {
        QString xm;
        QString zh;  // as typed; stored with letters and digits only
        QString pwd; // as typed; empty keeps the stored password when editing
        qint64 deptId = 1;
        QString zw;
        QString xb;
        QString px = QStringLiteral("0"); // the typed sort text
        bool isUse = false;               // "离职"
        // The fields below keep the stored value when absent (a new user then gets the default named).
        std::optional<QString> jsbm;             // ",3,5," or empty; default empty
        std::optional<qint64> hxfwqx;            // root personal folder; 0 or absent on a new user: "自动新建"
        std::optional<QStringList> tickedRights; // right ids (and "Root") in tree order; default none (",")
        std::optional<QList<FolderRow>> folders; // default none
        std::optional<bool> isManager;           // default false
        // The hash of pwd reduced to letters and digits, made beforehand by a caller that hashes many passwords
        // at once (the import hashes on every core before its transaction); empty: save() hashes.
        QString pwdHash;
    };

    static constexpr int kUsersRight = 2;

    UserEditing(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}
    // The operator tool works with the database's own credentials and only writes its log lines in the name of
    // an account: it is not bound by that account's function rights. The windows keep the check.
    void skipRightCheck() { m_checkRight = false; }

    static QString deleteQuestion() { return QCoreApplication::translate("UserEditing", "确定删除吗？"); }
    static QString autoFolderText() { return QCoreApplication::translate("UserEditing", "自动新建"); }

    // The row's fields; the password box stays empty. Refused with "此帐号已不存在！" when the row is gone.
    Outcome load(qint64 id, Fields* fields);
    // Inside the caller's write transaction: locks the row, then loads it, so that a save of a few changed fields
    // writes back what is stored now, not what another administrator has changed since an earlier read.
    Outcome loadForUpdate(qint64 id, Fields* fields);
    // saveId 0 adds the account (*newId set), otherwise edits the row with that id (whose account code cannot
    // change). Refusals carry the window's texts.
    Outcome save(qint64 saveId, const Fields& fields, qint64* newId = nullptr);
    // The save of an account a form showed: in one write transaction the row is read under its lock, and only what
    // differs between shown (the form as it was filled) and edited (the form now) is taken from the form; every
    // other field keeps what is stored now, so that a lock, a right or a member list saved meanwhile by another
    // desk or the operator tool stays. Folder rows count one by one: a row added, changed or removed in the form
    // is added, replaced or removed; the rows of other folders stay as stored. "自动新建" (hxfwqx 0) always makes
    // a new folder, as with save(). The typed password is always taken.
    Outcome saveEdited(qint64 id, const Fields& shown, const Fields& edited);
    // Deletes the account; "Admin" is refused. The user's folders, shares and messages stay.
    Outcome remove(qint64 id);
    // Marks the account as left (locked = true: it can no longer sign in) or active again; "Admin" is refused.
    Outcome setLeft(const QString& account, bool locked);

    // UserQX from the ticked right ids in tree order: "," + each id + ","; "," alone when none is ticked.
    static QString rightsText(const QStringList& tickedIds);
    // The rows of a ZxFwQX string for the grid (a missing rights character shows as "0").
    static QList<FolderRow> folderRows(const QString& zxfwqx);

    // The function-right check tree of the users window: root "功能权限结构", the rights in the database's order,
    // keyed id + "Child", text Mc, ticked from userqx (the root when it holds ",Root,"); all expanded.
    static bool loadRightsTree(Db& db, const QString& userqx, TreeNode* root, QString* error = nullptr);
    // Every public folder for the grid's folder chooser, whatever the administrator's own rights: root
    // "公共文件夹" (picture 5), folders keyed id + "Child" in the database's order (pictures 9 and 10), all
    // expanded.
    static bool loadPublicFolderChoices(Db& db, TreeNode* root, QString* error = nullptr);

private:
    Outcome checkRight();

    Db& m_db;
    CurrentUser m_user;
    bool m_checkRight = true;
};
