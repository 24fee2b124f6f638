/*
 * Reads and writes the members of a public folder, which live as entries in each user's
 * T_User.ZxFwQX string. load() lists users holding an entry for the folder; access() also lists
 * those reaching it through an inherited entry and, for a document, those it is shared with. Both
 * save overloads run write(), which checks mayManage, locks the affected user rows in one
 * transaction, rewrites their strings and logs the change.
 */
#include "folders/FolderMembers.h"

#include "data/Db.h"
#include "data/FolderTable.h"
#include "data/FolderTrees.h"
#include "data/OperationLog.h"
#include "data/Rights.h"

#include <QCoreApplication>
#include <QHash>
#include <QMap>
#include <QSet>
#include <QSqlQuery>
#include <algorithm>

using RightsStrings::FolderRightEntry;

namespace {

// The user's entries for the folder, in string order.
QList<FolderRightEntry> entriesFor(const QString& zxfwqx, qint64 folderId)
{
    QList<FolderRightEntry> found;
    for (const FolderRightEntry& e : RightsStrings::ParseFolderRights(zxfwqx)) {
        if (e.folderId == folderId)
            found << e;
    }
    return found;
}

// Each department in id's chain adds two backslash characters and its name; an id with no chain
// gives an empty path.
QString departmentPath(const FolderTable& depts, qint64 id)
{
    QString path;
    for (qint64 d : depts.chain(id))
        path += QStringLiteral("\\\\") + depts.row(d)->mc;
    return path;
}

// Reads ID and ZxFwQX of the statement's rows into strings.
bool readStrings(QSqlQuery& q, QMap<qint64, QString>* strings)
{
    if (!q.isActive())
        return false;
    // Rows are added by ID to whatever the map already holds, so write() can fill locked over
    // several passes.
    while (q.next())
        strings->insert(q.value(0).toLongLong(), q.value(1).toString());
    return true;
}

// Two tick sets are equal only when all six flags match.
bool sameTicks(const RightsStrings::MemberTicks& a, const RightsStrings::MemberTicks& b)
{
    return a.read == b.read && a.write == b.write && a.browse == b.browse && a.inherit == b.inherit &&
           a.manage == b.manage && a.unlock == b.unlock;
}

} // namespace

// Only users with at least one entry for folderId become members. The display here is ZH(XM), and
// root is set if any of the user's entries for the folder is a root entry.
bool FolderMembers::load(qint64 folderId, QList<Member>* members, QString* error)
{
    members->clear();
    FolderTable depts;
    if (!depts.loadAll(m_db, 3, error))
        return false;
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID, ZH, XM, Dept_ID, ZxFwQX FROM T_User ORDER BY ID"));
    if (!q.isActive()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    while (q.next()) {
        const QList<FolderRightEntry> own = entriesFor(q.value(4).toString(), folderId);
        if (own.isEmpty())
            continue;
        Member m;
        m.id = q.value(0).toLongLong();
        m.display = q.value(1).toString() + QLatin1Char('(') + q.value(2).toString() + QLatin1Char(')');
        m.department = departmentPath(depts, q.value(3).toLongLong());
        for (const FolderRightEntry& e : own)
            m.root = m.root || e.isRoot();
        // A member's own entry decides his rights on the folder, the last one when there are several.
        const FolderRightEntry& last = own.last();
        // Flags 0 to 5 of the entry map to read, write, browse, inherit, manage and unlock.
        m.rights.read = last.has(0);
        m.rights.write = last.has(1);
        m.rights.browse = last.has(2);
        m.rights.inherit = last.has(3);
        m.rights.manage = last.has(4);
        m.rights.unlock = last.has(5);
        *members << m;
    }
    return true;
}

// The creator is matched by user code, as T_Zx_Class.Creator holds the ZH that savePublic
// recorded; a count above 0 refuses the removal.
Outcome FolderMembers::checkRemove(qint64 folderId, qint64 userId)
{
    bool ok = false;
    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class c JOIN T_User u ON u.ZH = c.Creator"
                                                  " WHERE c.ID=? AND u.ID=?"),
                                   {folderId, userId}, &ok);
    if (!ok)
        return Outcome::failed(m_db.lastError());
    if (n.toLongLong() > 0)
        return Outcome::refused(QCoreApplication::translate("FolderMembers", "公共文件夹创建者不能移除。"));
    return Outcome::done();
}

// Without shown, write() replaces the whole membership: every user with an entry or a grid row is
// rewritten.
Outcome FolderMembers::save(qint64 folderId, const QList<Row>& rows)
{
    return write(folderId, rows, nullptr);
}

// With shown, the grid as it was loaded, write() touches only users whose rows were added, changed
// or removed.
Outcome FolderMembers::save(qint64 folderId, const QList<Row>& rows, const QList<Row>& shown)
{
    return write(folderId, rows, &shown);
}

// Allowed for a manager, the folder's creator, or a holder of the folder right "成员管理"; a failed
// manager check counts as not a manager.
Outcome FolderMembers::mayManage(qint64 folderId)
{
    bool ok = false;
    const bool creator = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class WHERE ID=? AND Creator=?"),
                                     {folderId, m_user.usercode}, &ok)
                             .toLongLong() > 0;
    if (!ok)
        return Outcome::failed(m_db.lastError());
    // The manager flag is read afresh, as the folder right is: the window may have been open for long.
    const bool manager = Rights::RequireManager(m_db, m_user.usercode).ok();
    if (!manager && !creator && !Rights::HasFolderRight(m_db, folderId, QStringLiteral("成员管理"), m_user.usercode))
        return Outcome::refused(QCoreApplication::translate("FolderMembers", "您无权进行成员管理。"));
    return Outcome::done();
}

// Lists, in user ID order, everyone who reaches the folder with the rights of the entry that
// decides for him, then, when fileId is positive, the users the document is shared with.
Outcome FolderMembers::access(qint64 folderId, qint64 fileId, QList<Access>* lines)
{
    lines->clear();
    const Outcome allowed = mayManage(folderId);
    if (!allowed.ok())
        return allowed;
    QString error;
    FolderTable depts, folders;
    if (!depts.loadAll(m_db, 3, &error) || !folders.loadAll(m_db, 2, &error))
        return Outcome::failed(error);
    // The folder must exist in the public tree loaded in this call.
    if (!folders.contains(folderId))
        return Outcome::refused(QCoreApplication::translate("FolderMembers", "记录不存在。"));
    const QList<qint64> chain = folders.chain(folderId);
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID, ZH, XM, Dept_ID, ZxFwQX FROM T_User ORDER BY ID"));
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    QHash<QString, qint64> idByCode;
    QHash<qint64, QPair<QString, QString>> shown; // id -> display, department
    QHash<int, qint64> inheritedFrom;             // line -> the folder whose entry decides
    while (q.next()) {
        Access a;
        a.userId = q.value(0).toLongLong();
        a.display = q.value(1).toString() + QLatin1Char('(') + q.value(2).toString() + QLatin1Char(')');
        a.department = departmentPath(depts, q.value(3).toLongLong());
        // Codes are keyed in lower case so T_FileShare.UserCode matches whatever its case.
        idByCode.insert(q.value(1).toString().toLower(), a.userId);
        shown.insert(a.userId, {a.display, a.department});
        const QString zxfwqx = q.value(4).toString();
        const QList<FolderRightEntry> entries = RightsStrings::ParseFolderRights(zxfwqx);
        if (entries.isEmpty())
            continue;
        // Reached when the folder is in his public tree: his own entry, or below an entry he inherits through.
        QSet<qint64> visible;
        for (const QString& id : Rights::ExpandFolderRights(zxfwqx, folders).visibleIds.split(QLatin1Char(',')))
            visible.insert(id.toLongLong());
        if (!visible.contains(folderId))
            continue;
        const FolderRightEntry* decisive = Rights::DecisiveFolderEntry(entries, folderId, chain, visible);
        if (!decisive)
            continue;
        a.source = decisive->folderId == folderId ? Access::Source::Own : Access::Source::Inherited;
        // The key is the position the line is about to take, since lines are only appended.
        if (a.source == Access::Source::Inherited)
            inheritedFrom.insert(lines->size(), decisive->folderId);
        a.rights = {decisive->has(0), decisive->has(1), decisive->has(2),
                    decisive->has(3), decisive->has(4), decisive->has(5)};
        *lines << a;
    }
    q.finish();
    // Read once the user rows are done: the path queries share the connection.
    for (auto it = inheritedFrom.cbegin(); it != inheritedFrom.cend(); ++it)
        (*lines)[it.key()].fromPath = FolderTrees::FolderPath(m_db, it.value(), 2);
    if (fileId <= 0)
        return Outcome::done();
    QSqlQuery shares =
        m_db.exec(QStringLiteral("SELECT UserCode, IsReadOnly FROM T_FileShare WHERE FileID=?"), {fileId});
    if (!shares.isActive())
        return Outcome::failed(m_db.lastError());
    QList<Access> shared;
    while (shares.next()) {
        // A share whose code matches no user gets id 0 from value() and is skipped.
        const qint64 id = idByCode.value(shares.value(0).toString().toLower());
        if (id <= 0)
            continue;
        Access a;
        a.userId = id;
        a.display = shown.value(id).first;
        a.department = shown.value(id).second;
        a.source = Access::Source::Shared;
        a.writable = shares.value(1).toInt() != 0;
        shared << a;
    }
    // Shared lines follow the member lines, sorted by user ID; a user may appear both as member
    // and as sharer.
    std::sort(shared.begin(), shared.end(), [](const Access& x, const Access& y) { return x.userId < y.userId; });
    *lines << shared;
    return Outcome::done();
}

// After the rights check, one transaction reads the folder's ancestor chain, finds and locks the
// users concerned, rewrites their strings and writes the log line. Every failure path goes through
// fail, which rolls back.
Outcome FolderMembers::write(qint64 folderId, const QList<Row>& rows, const QList<Row>* shown)
{
    const Outcome allowed = mayManage(folderId);
    if (!allowed.ok())
        return allowed;

    // The grid's rows by user; a user listed twice keeps his last row.
    QHash<qint64, RightsStrings::MemberTicks> grid;
    for (const Row& r : rows)
        grid.insert(r.userId, r.ticks);

    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    // Takes the database error unless given a message, reads it before rolling back, and returns
    // Failed.
    auto fail = [this](const QString& message = QString()) {
        const QString error = message.isEmpty() ? m_db.lastError() : message;
        m_db.rollback();
        return Outcome::failed(error);
    };

    FolderTable ancestors;
    QString error;
    if (!ancestors.loadAncestors(m_db, 2, folderId, &error))
        return fail(error);
    const QList<qint64> chain = ancestors.chain(folderId);
    // An empty chain means the folder is gone; this is a refusal, not a failure, so it rolls back
    // directly instead of through fail.
    if (chain.isEmpty()) {
        m_db.rollback();
        return Outcome::refused(QCoreApplication::translate("FolderMembers", "记录不存在。"));
    }
    // Same form as FolderEditing's chainText: chain 3, 7 gives ",3,7".
    QString chainText;
    for (qint64 id : chain)
        chainText += QLatin1Char(',') + QString::number(id);

    // A merge touches the users whose rows the grid added, changed or removed; the others keep their entries.
    QSet<qint64> touched;
    if (shown) {
        QHash<qint64, RightsStrings::MemberTicks> before;
        for (const Row& r : *shown)
            before.insert(r.userId, r.ticks);
        // Example: shown {1:A, 2:B} and rows {2:B', 3:C} touch 2 (changed), 3 (added) and 1
        // (removed).
        for (auto it = grid.cbegin(); it != grid.cend(); ++it) {
            const auto was = before.constFind(it.key());
            if (was == before.cend() || !sameTicks(*was, it.value()))
                touched.insert(it.key());
        }
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            if (!grid.contains(it.key()))
                touched.insert(it.key());
        }
    }

    // Lock the rows of every user concerned (members now and members to be), then read their strings afresh.
    // A user who gained an entry for the folder while we were locking is found by the next scan. A merge locks
    // only the users it touches.
    QMap<qint64, QString> locked;
    if (shown && !touched.isEmpty()) {
        // IDs are locked in ascending order, so two saves locking overlapping users take the locks
        // in the same order.
        QList<qint64> ids(touched.cbegin(), touched.cend());
        std::sort(ids.begin(), ids.end());
        QSqlQuery lock = m_db.exec(QStringLiteral("SELECT ID, ZxFwQX FROM T_User WHERE ID IN (") + IdList(ids).sql() +
                                   QStringLiteral(") ORDER BY ID") + m_db.forUpdate());
        if (!readStrings(lock, &locked))
            return fail();
        lock.finish();
    }
    // Each pass locks only users not yet in locked, so the loop ends once a scan adds nobody; a
    // merge never enters it.
    while (!shown) {
        QMap<qint64, QString> all;
        QSqlQuery scan = m_db.exec(QStringLiteral("SELECT ID, ZxFwQX FROM T_User ORDER BY ID"));
        if (!readStrings(scan, &all))
            return fail();
        scan.finish();
        QList<qint64> toLock;
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            // A user is concerned when the grid lists him or his current string has an entry for
            // the folder; a grid row for an ID not in T_User is never locked.
            const bool concerned = grid.contains(it.key()) || !entriesFor(it.value(), folderId).isEmpty();
            if (concerned && !locked.contains(it.key()))
                toLock << it.key();
        }
        if (toLock.isEmpty())
            break;
        QSqlQuery lock = m_db.exec(QStringLiteral("SELECT ID, ZxFwQX FROM T_User WHERE ID IN (") +
                                   IdList(toLock).sql() + QStringLiteral(") ORDER BY ID") + m_db.forUpdate());
        if (!readStrings(lock, &locked))
            return fail();
        lock.finish();
    }

    // Every locked user loses all his entries for the folder; a user still in the grid gets one
    // new entry built from his ticks and the chain, appended at the end, and a string left empty
    // becomes just that entry.
    for (auto it = locked.cbegin(); it != locked.cend(); ++it) {
        const QString before = it.value();
        QString after = RightsStrings::RemoveFolderEntry(before, folderId);
        const auto row = grid.constFind(it.key());
        if (row != grid.cend()) {
            const QString entry = RightsStrings::MemberEntry(folderId, chainText, after, *row);
            after = after.isEmpty() ? entry : after + QLatin1Char(';') + entry;
        }
        if (after != before && !m_db.run(QStringLiteral("UPDATE T_User SET ZxFwQX=? WHERE ID=?"), {after, it.key()}))
            return fail();
    }
    if (!OperationLog::AddLog(
            m_db, m_user.usercode,
            QStringLiteral("[%1]修改公共文件夹[%2]的成员。").arg(m_user.usercode, ancestors.row(folderId)->mc)))
        return fail();
    if (!m_db.commit())
        return fail();
    return Outcome::done(QCoreApplication::translate("FolderMembers", "保存成功。"), Outcome::Icon::Plain);
}
