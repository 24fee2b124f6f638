/*
 * Checks an account's function rights (UserQX), manager flag and folder rights, each read from the
 * account's T_User row found by ZH. For a folder, the folder's own ZxFwQX entry decides; without
 * one, the last entry that names an ancestor the account can see decides. ExpandFolderRights turns
 * ZxFwQX into the root list and the visible list, adding the descendants of each listed folder
 * whose entry grants inheritance. ExpandFolderList and HasFolderRight load the public folder table
 * for this.
 */
#include "data/Rights.h"

#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/RightsStrings.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>

using namespace RightsStrings;

namespace {

// Reads one column of the account's row; found is false when there is no row.
bool readUserColumn(Db& db, const QString& column, const QString& account, QString* value, bool* found)
{
    *found = false;
    // The column name goes into the statement text while the account is bound; every caller here
    // passes a literal column name.
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + column + QStringLiteral(" FROM T_User WHERE ZH = ?"), {account});
    // A failed query returns false with found false, while a missing row returns true with found
    // false, so callers can tell the two cases apart.
    if (!q.isActive())
        return false;
    // Only the first matching row is read.
    if (q.next()) {
        *found = true;
        *value = q.value(0).toString();
    }
    return true;
}

QSet<qint64> idSet(const QString& list)
{
    QSet<qint64> ids;
    // Empty and non-numeric parts are skipped: " 3,,x,5" gives {3, 5}.
    for (const QString& part : list.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qint64 id = part.trimmed().toLongLong(&ok);
        if (ok)
            ids.insert(id);
    }
    return ids;
}

} // namespace

namespace Rights {

bool HasFunctionRight(Db& db, const QString& account, int rightId, QString* userqx, bool* userMissing)
{
    if (userMissing)
        *userMissing = false;
    QString value;
    bool found = false;
    if (!readUserColumn(db, QStringLiteral("UserQX"), account, &value, &found))
        return false;
    // A missing account sets userMissing and is refused; a failed query returns false without
    // setting it.
    if (!found) {
        if (userMissing)
            *userMissing = true;
        return false;
    }
    if (userqx)
        *userqx = value;
    return HasRightId(value, rightId);
}

QString FunctionRightRefusal()
{
    return QCoreApplication::translate("Rights", "对不起，你没有权限(请与系统管理员联系)。");
}

Outcome RequireFunctionRight(Db& db, const QString& account, int rightId)
{
    QString value;
    bool found = false;
    if (!readUserColumn(db, QStringLiteral("UserQX"), account, &value, &found))
        return Outcome::failed(db.lastError());
    // A missing account and a missing right get the same refusal text; only a failed query reports
    // the database error.
    if (!found || !HasRightId(value, rightId))
        return Outcome::refused(FunctionRightRefusal());
    return Outcome::done();
}

Outcome RequireManager(Db& db, const QString& account)
{
    QString value;
    bool found = false;
    if (!readUserColumn(db, QStringLiteral("IsManager"), account, &value, &found))
        return Outcome::failed(db.lastError());
    // IsManager must read as a non-zero number; text that is not a number converts to 0 and is
    // refused.
    if (!found || value.toLongLong() == 0)
        return Outcome::refused(FunctionRightRefusal());
    return Outcome::done();
}

bool HasFolderRight(Db& db, qint64 folderId, const QString& rightName, const QString& account,
                    const QString* visibleIds)
{
    // An unknown right name refuses at once, before any query runs.
    const int index = FolderRightIndex(rightName);
    if (index < 0)
        return false;
    QString zxfwqx;
    bool found = false;
    // A failed query and a missing account both return false here.
    if (!readUserColumn(db, QStringLiteral("ZxFwQX"), account, &zxfwqx, &found) || !found)
        return false;
    const QList<FolderRightEntry> entries = ParseFolderRights(zxfwqx);

    // With an empty chain and an empty visible set, only the folder's own entry can match.
    const FolderRightEntry* decisive = DecisiveFolderEntry(entries, folderId, {}, {});
    if (!decisive) {
        // No entry of its own: an ancestor's entry decides, as far as the account sees the ancestors.
        FolderTable ancestors;
        // Kind 2 reads the ancestors in the public folder tree.
        if (!ancestors.loadAncestors(db, 2, folderId))
            return false;
        const QList<qint64> chain = ancestors.chain(folderId);
        // An empty chain refuses.
        if (chain.isEmpty())
            return false;
        QSet<qint64> visible;
        // A caller that already holds the visible list passes it in, which saves expanding ZxFwQX
        // from the database again.
        if (visibleIds) {
            visible = idSet(*visibleIds);
        } else {
            FolderTrees::PublicLists lists;
            if (!ExpandFolderList(db, account, &lists))
                return false;
            visible = idSet(lists.visibleIds);
        }
        decisive = DecisiveFolderEntry(entries, folderId, chain, visible);
    }
    return decisive && decisive->has(index);
}

const FolderRightEntry* DecisiveFolderEntry(const QList<FolderRightEntry>& entries, qint64 folderId,
                                            const QList<qint64>& chain, const QSet<qint64>& visible)
{
    // The folder's own entry: the last one wins.
    const FolderRightEntry* decisive = nullptr;
    for (const FolderRightEntry& e : entries) {
        if (e.folderId == folderId)
            decisive = &e;
    }
    if (decisive)
        return decisive;
    // Inherited: the last entry in string order that names a visible ancestor.
    QSet<qint64> kept;
    for (qint64 id : chain) {
        // The folder itself is left out, and so is any ancestor the account cannot see.
        if (id != folderId && visible.contains(id))
            kept.insert(id);
    }
    // The order of entries chooses, not the distance up the chain: if entries for visible
    // ancestors 2 and then 9 both exist, 9's entry decides even when 2 is the nearer ancestor.
    for (const FolderRightEntry& e : entries) {
        if (kept.contains(e.folderId))
            decisive = &e;
    }
    return decisive;
}

FolderTrees::PublicLists ExpandFolderRights(const QString& zxfwqx, const FolderTable& publicFolders)
{
    const QList<FolderRightEntry> entries = ParseFolderRights(zxfwqx);
    // Both lists start with "0", so an empty ZxFwQX gives rootIds "0" and visibleIds "0,0", the
    // same as the PublicLists defaults.
    QString roots = QStringLiteral("0");
    QString others = QStringLiteral("0");
    // The entry that decides each listed folder's own rights: the last one.
    QHash<qint64, const FolderRightEntry*> own;
    for (const FolderRightEntry& e : entries) {
        (e.isRoot() ? roots : others) += QLatin1Char(',') + QString::number(e.folderId);
        own.insert(e.folderId, &e);
    }
    QStringList below;
    QSet<qint64> collected;
    const int inherit = FolderRightIndex(QStringLiteral("子文件夹继承"));
    // Listed folders that exist, in id order.
    QList<qint64> listed = own.keys();
    std::sort(listed.begin(), listed.end());
    for (qint64 id : std::as_const(listed)) {
        // A folder missing from publicFolders, or one whose deciding entry lacks inheritance, adds
        // no descendants.
        if (!publicFolders.contains(id) || !own.value(id)->has(inherit))
            continue;
        for (qint64 sub : publicFolders.descendants(id)) {
            // A folder below two inheriting folders is listed once.
            if (collected.contains(sub))
                continue;
            collected.insert(sub);
            below << QString::number(sub);
        }
    }
    FolderTrees::PublicLists lists;
    lists.rootIds = roots;
    // For example, a root entry for 3 and an inheriting entry for 7, with 8 and 9 below 7, give
    // rootIds "0,3" and visibleIds "0,3,0,7,8,9".
    lists.visibleIds = roots + QLatin1Char(',') + others;
    if (!below.isEmpty())
        lists.visibleIds += QLatin1Char(',') + below.join(QLatin1Char(','));
    return lists;
}

bool ExpandFolderList(Db& db, const QString& account, FolderTrees::PublicLists* lists, QString* error)
{
    QString zxfwqx;
    bool found = false;
    if (!readUserColumn(db, QStringLiteral("ZxFwQX"), account, &zxfwqx, &found)) {
        if (error)
            *error = db.lastError();
        return false;
    }
    FolderTable folders;
    // The folder table is loaded only when there are rights to expand; an empty table adds no
    // descendants.
    if (found && !zxfwqx.isEmpty()) {
        if (!folders.loadAll(db, 2, error))
            return false;
    }
    *lists = ExpandFolderRights(found ? zxfwqx : QString(), folders);
    return true;
}

} // namespace Rights
