#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The grammar of the rights strings of T_User, as pure text functions.
// UserQX: ",2,12," - function right ids. ZxFwQX: "3,1,111111;5,0,101000" - entries of folder id, root flag and
// six rights (读取, 写入, 浏览别人文档, 子文件夹继承, 成员管理, 解锁锁定), joined by ";".
// An entry without three fields or with a folder id that is not an integer is malformed: readers skip it, and
// edits of other entries leave it in place unchanged.
namespace RightsStrings {

struct FolderRightEntry
{
    qint64 folderId = 0;
    QString rootFlag; // "1": shown directly under the public root
    QString rights;   // readers use the first six characters
    bool isRoot() const { return rootFlag == QLatin1String("1"); }
    // Whether the rights field holds "1" at position index (0 to 5); false when it is shorter.
    bool has(int index) const;
};

// "根,读取,写入,浏览别人文档,子文件夹继承,成员管理,解锁锁定": the root flag and the six rights, as the
// editing grids title their check columns.
QString FolderRightColumns();
// The same columns as the windows show them, in the interface's language.
QStringList FolderRightCaptions();
// Position of a right name among the six rights (读取 0 ... 解锁锁定 5); -1 for anything else, "根" included.
int FolderRightIndex(const QString& name);

// Whether UserQX holds the right: "," + id + "," occurs in it.
bool HasRightId(const QString& userqx, int rightId);

// The well-formed entries of a ZxFwQX string, in string order.
QList<FolderRightEntry> ParseFolderRights(const QString& zxfwqx);
// Empty when every entry is well formed, else a message naming the first bad entry.
QString CheckFolderRights(const QString& zxfwqx);

// One entry's text: "5,0,101000".
QString EntryText(qint64 folderId, const QString& rootFlag, const QString& rights);

// The creator's string after creating public folder newId: the entry newId,flag,111111 appended, where the flag
// is "0" when a folder of the new folder's ancestor chain (",2,5,...", as FolderTrees::AncestorChain) has an
// entry in the string, else "1".
QString AppendCreatedFolder(const QString& zxfwqx, qint64 newId, const QString& ancestorChain);
// The string after folder id moved under another parent: every entry of the folder with root flag "1" gets "0".
QString ClearRootFlag(const QString& zxfwqx, qint64 folderId);
// The string without the folder's entries (every entry of that id, matched as a number); the other entries keep
// their text and order.
QString RemoveFolderEntry(const QString& zxfwqx, qint64 folderId);

// The six ticks of a member row: read, write, browse others' documents, inherit, manage members, lock/unlock.
struct MemberTicks
{
    bool read = false;
    bool write = false;
    bool browse = false;
    bool inherit = false;
    bool manage = false;
    bool unlock = false;
};
// The entry that saving a folder's member list appends to a member's string. The root flag is "0" when one of
// the member's root entries (flag "1") is an ancestor of the folder in ancestorChain (the folder's own entries
// do not count: they are removed before the new one is added), else "1". Read is "1" whenever read or write
// is ticked.
QString MemberEntry(qint64 folderId, const QString& ancestorChain, const QString& memberZxfwqx,
                    const MemberTicks& ticks);

} // namespace RightsStrings
