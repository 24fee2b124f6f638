#pragma once

#include "data/FolderTrees.h"
#include "data/Outcome.h"
#include "data/RightsStrings.h"

#include <QList>
#include <QSet>
#include <QString>

class Db;
class FolderTable;

// The checks of function rights and public-folder rights. Every check reads the user's row afresh.
namespace Rights {

// Whether the account holds function right rightId (its UserQX contains ","+id+","). The fresh UserQX comes
// back in userqx so that the caller can update CurrentUser. A missing user row sets userMissing (the client
// then ends) and gives false; so does a database error, which leaves userMissing false.
bool HasFunctionRight(Db& db, const QString& account, int rightId, QString* userqx = nullptr,
                      bool* userMissing = nullptr);

// The refusal of a command whose function right the account does not hold when it runs (the menus' text).
QString FunctionRightRefusal();
// The check a data-changing command makes at the moment it runs, whatever its window was opened with: done when
// the account holds function right rightId (read afresh), refused with FunctionRightRefusal() when it does not or
// its row is gone, failed on a database error.
Outcome RequireFunctionRight(Db& db, const QString& account, int rightId);
// The same for what only managers may do: IsManager read afresh.
Outcome RequireManager(Db& db, const QString& account);

// Whether the account holds the right named rightName ("读取", "写入", "浏览别人文档", "子文件夹继承",
// "成员管理", "解锁锁定") on public folder folderId. The folder's own entry decides (the last one when there are
// several); without one, the entry of an ancestor that is in the account's visible list and comes last in the
// string decides. visibleIds is the account's visible list when the caller holds it (the session's
// PublicVisibleIds for the signed-in user); otherwise it is computed. Any other name, a missing account or a
// database error gives false.
bool HasFolderRight(Db& db, qint64 folderId, const QString& rightName, const QString& account,
                    const QString* visibleIds = nullptr);

// The entry that decides an account's rights on folderId among the entries of its ZxFwQX: its own entry for the
// folder (the last one); without one, the last entry in string order naming a folder of chain (the folder's
// ancestors, top down) that is in visible. nullptr when none decides (no right at all).
const RightsStrings::FolderRightEntry* DecisiveFolderEntry(const QList<RightsStrings::FolderRightEntry>& entries,
                                                           qint64 folderId, const QList<qint64>& chain,
                                                           const QSet<qint64>& visible);
// The account's visible and root public folders from its ZxFwQX: rootIds "0" and the root entries' ids;
// visibleIds "0", the root ids, "0", the other entries' ids, then every folder below a listed folder on which the
// account holds "子文件夹继承". A missing account gives "0,0" and "0". False with an error on a database error.
bool ExpandFolderList(Db& db, const QString& account, FolderTrees::PublicLists* lists, QString* error = nullptr);
// The same lists from a ZxFwQX string and the public-folder rows already in memory (FolderTable::loadAll, kind 2).
FolderTrees::PublicLists ExpandFolderRights(const QString& zxfwqx, const FolderTable& publicFolders);

} // namespace Rights
