#pragma once

#include "data/TreeNode.h"

#include <QString>

class Db;
struct CurrentUser;

// The folder and department trees and the id lists and path texts derived from them. Tree kind: 1 personal
// folders (T_Hx_Class), 2 public folders (T_Zx_Class), 3 departments (T_Dept). Every routine reads the database
// afresh with a fixed number of statements, whatever the size of the tree.
namespace FolderTrees {

// The public-folder lists derived from a user's ZxFwQX (see Rights::ExpandFolderList).
struct PublicLists
{
    QString rootIds = QStringLiteral("0");
    QString visibleIds = QStringLiteral("0,0");
};

// Ids of all folders below the folder, depth first, each level in the database's order, joined by ","; the
// folder itself is not included; "" when it has none (or on a database error).
QString DescendantIds(Db& db, qint64 id, int kind);
// ",2,5,9": the ids from the top of the folder's tree down to the folder; "" when the id names no row.
QString AncestorChain(Db& db, qint64 id, int kind);
// "\\A\\B" (two backslash characters before each name, top down); "" when the id names no row.
QString FolderPath(Db& db, qint64 id, int kind);
// MC of the row, or "" when there is none.
QString FolderName(Db& db, qint64 id, int kind);
// The candidates that occur in the comma-separated list, in the candidates' order, joined by ",".
QString IntersectIds(const QString& list, const QString& candidates);

// The personal tree (kind 1) or the public tree (kind 2) of the user, root key "Root". The personal tree can
// carry the special share, reminder and recycle-bin nodes. Loading the public tree computes the user's public
// lists afresh from the database; they are handed back in lists (the caller stores them in the session).
// A folder appears once: one that would be placed twice is kept where it lies below another shown folder.
bool LoadFolderTree(Db& db, int kind, const CurrentUser& user, bool specialNodes, TreeNode* root,
                    PublicLists* lists = nullptr, QString* error = nullptr);

// The department tree with check boxes: root "部门列表", each department ticked when ","+id+"," occurs in
// tickedList (the form of T_User.JsBM); every node expanded. table is "T_Dept" (the folder tables work too).
bool LoadDeptCheckTree(Db& db, const QString& tickedList, const QString& table, TreeNode* root,
                       QString* error = nullptr);

// The organisation with its people: root "组织架构", departments id+"Child" (larger px first), under each
// department first its users (its main department's users except the account system, and everyone whose JsBM
// names it; larger px first), keyed "U_Child"+id+","+guid with the text XM+"("+ZH+")", then its
// subdepartments. Pictures: root and departments 1, users 2, users who have left 3. Everything expanded.
bool LoadMemberTree(Db& db, TreeNode* root, QString* error = nullptr);

// The user id inside a member-tree user key ("U_Child12,GUID" gives 12), or 0 when the key is not a user's.
qint64 MemberKeyUserId(const QString& key);
// The id inside a folder or department key ("12Child" gives 12), or 0 when the key is not one.
qint64 NodeKeyId(const QString& key);

} // namespace FolderTrees
