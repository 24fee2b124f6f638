/*
 * Answers the public-folder window's questions and toolbar commands for one folder: the visible
 * subfolders, the way up, the rights checks, and the lock and remove commands on placed documents.
 * Every rights check reads the database at the time of the call, so a window that has been open a
 * long time still gets current rights. The lock and remove commands each run in one write
 * transaction. They read the listed rows, sort them by lock state, then write the changes and
 * their log line; any failure rolls the whole transaction back.
 */
#include "folders/PublicFolderCommands.h"

#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/Rights.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// A log line names at most this many characters of documents, as the my-folder commands' lines do.
constexpr int kLogNameLength = 850;

// Appended to a T_FileInfo query so that only listed documents actually placed in the folder are
// read; it takes one bound value, the folder id.
const QString kPlacedIn = QStringLiteral(" AND ID IN (SELECT FileID FROM T_Zx_Class_File WHERE Zx_Class_ID=?)");

// The visible list without its "0" separators; an unreadable list shows nothing.
IdList visibleList(const QString& visibleIds)
{
    IdList list;
    // A list that does not parse gives an empty list rather than a partial one.
    if (!IdList::parse(visibleIds, &list))
        return IdList();
    QList<qint64> ids;
    // Drops non-positive ids and repeats, keeping first-seen order: ids 0, 5, 0, 7, 5 become 5, 7.
    for (qint64 id : list.ids()) {
        if (id > 0 && !ids.contains(id))
            ids << id;
    }
    return IdList(ids);
}

} // namespace

QString PublicFolderCommands::lockQuestion()
{
    return QCoreApplication::translate("PublicFolderCommands", "确定解锁或锁定选中的文档吗？");
}

QString PublicFolderCommands::removeQuestion()
{
    return QCoreApplication::translate("PublicFolderCommands",
                                       "确定移除选定的文档吗？(仅管理员与此公共文件夹的创建者才有权限。)");
}

bool PublicFolderCommands::subfolders(qint64 folderId, QList<FolderRow>* rows, QString* error)
{
    rows->clear();
    // ID<>? keeps a folder that names itself as its parent out of its own subfolders.
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT ID, UpID, MC, Sort FROM T_Zx_Class WHERE UpID=? AND ID<>? AND ID IN (") +
                      visibleList(m_visibleIds).sql() + QStringLiteral(") ORDER BY ID"),
                  {folderId, folderId});
    // On failure the caller gets no rows, since rows was cleared first.
    if (!q.isActive()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    while (q.next()) {
        FolderRow r;
        r.id = q.value(0).toLongLong();
        r.upId = q.value(1).toLongLong();
        r.mc = q.value(2).toString();
        r.sort = q.value(3).toInt();
        *rows << r;
    }
    return true;
}

qint64 PublicFolderCommands::parentForUp(qint64 folderId, QString* error)
{
    // A non-positive id has no parent, so there is no query and no error.
    if (folderId <= 0)
        return 0;
    bool ok = false;
    const QVariant up = m_db.scalar(QStringLiteral("SELECT UpID FROM T_Zx_Class WHERE ID=?"), {folderId}, &ok);
    if (!ok) {
        if (error)
            *error = m_db.lastError();
        return 0;
    }
    const qint64 parent = up.toLongLong();
    // A parent outside the visible list also gives 0, just as a missing parent (UpID 0) does.
    return parent > 0 && visibleList(m_visibleIds).contains(parent) ? parent : 0;
}

bool PublicFolderCommands::hasRight(qint64 folderId, const QString& rightName)
{
    return Rights::HasFolderRight(m_db, folderId, rightName, m_user.usercode, &m_visibleIds);
}

Outcome PublicFolderCommands::checkDownload(qint64 folderId)
{
    if (!hasRight(folderId, QStringLiteral("读取")))
        return Outcome::refused(QCoreApplication::translate("PublicFolderCommands",
                                                            "对不起，在该文件夹下您没有读取权限,请与系统管理员联系。"));
    return Outcome::done();
}

Outcome PublicFolderCommands::toggleLocks(qint64 folderId, const QString& ids)
{
    IdList list;
    // The list is parsed before the right is checked, so a malformed list fails rather than being
    // refused.
    if (!IdList::parse(ids, &list))
        return Outcome::failed(QStringLiteral("not a list of document ids: %1").arg(ids));
    if (!hasRight(folderId, QStringLiteral("解锁锁定")))
        return Outcome::refused(QCoreApplication::translate(
            "PublicFolderCommands", "对不起，在该文件夹下您没有文档锁定权限,请与系统管理员联系。"));
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    // Each document is judged by its state when read, so a document unlocked here is not locked again.
    QList<qint64> lock, unlock;
    QStringList lockNames, unlockNames;
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT ID, IsKey, KeyPublicFolder, FileName, FileExtName FROM T_FileInfo WHERE ID IN (") +
            list.sql() + QStringLiteral(")") + kPlacedIn + QStringLiteral(" ORDER BY ID") + m_db.forUpdate(),
        {folderId});
    bool ok = q.isActive();
    // A free document (IsKey 0) is locked. A locked one whose KeyPublicFolder is this folder is
    // unlocked. Any other locked document, by a user or another folder, is skipped silently.
    while (ok && q.next()) {
        const qint64 id = q.value(0).toLongLong();
        const QString name = q.value(3).toString() + QLatin1Char('.') + q.value(4).toString();
        if (q.value(1).toInt() == 0) {
            lock << id;
            lockNames << name;
        } else if (q.value(2).toLongLong() == folderId) {
            unlock << id;
            unlockNames << name;
        }
    }
    // The read is finished before the updates run on the same connection.
    q.finish();
    QString folder;
    // The folder name is read once, only after a good read, and serves both log lines.
    if (ok)
        ok = folderName(folderId, &folder);
    // A folder lock carries no user, so that it is never taken for a user's own lock.
    if (ok && !lock.isEmpty())
        ok = m_db.run(QStringLiteral("UPDATE T_FileInfo SET IsKey=1, KeyUser='0', KeyPublicFolder=? WHERE ID IN (") +
                          IdList(lock).sql() + QLatin1Char(')'),
                      {folderId}) &&
             log(QStringLiteral("在公共文件夹[%1]中锁定文档:").arg(folder), lockNames);
    if (ok && !unlock.isEmpty())
        ok = m_db.run(QStringLiteral("UPDATE T_FileInfo SET IsKey=0, KeyPublicFolder=0 WHERE ID IN (") +
                      IdList(unlock).sql() + QLatin1Char(')')) &&
             log(QStringLiteral("在公共文件夹[%1]中解锁文档:").arg(folder), unlockNames);
    // The error is taken before the rollback so that it names the step that failed. When no listed
    // document qualifies, the transaction still commits and success is reported.
    if (!ok || !m_db.commit()) {
        const QString error = m_db.lastError();
        m_db.rollback();
        return Outcome::failed(error);
    }
    return Outcome::done(QCoreApplication::translate("PublicFolderCommands", "锁定解锁成功。"), Outcome::Icon::Plain);
}

Outcome PublicFolderCommands::removePlacements(qint64 folderId, const QString& ids)
{
    IdList list;
    if (!IdList::parse(ids, &list))
        return Outcome::failed(QStringLiteral("not a list of document ids: %1").arg(ids));
    // Both read afresh: the window may have been open since before the user's rights changed.
    const bool creator = isCreator(folderId);
    // A manager check that fails for any reason counts as not a manager.
    const bool manager = Rights::RequireManager(m_db, m_user.usercode).ok();
    if (!creator && !manager)
        return Outcome::refused(QCoreApplication::translate("PublicFolderCommands",
                                                            "对不起，仅管理员与此公共文件夹的创建者才能移除文档。"));
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    // Every failure past this point goes through here, so the transaction is never left open.
    const auto failed = [this] {
        const QString error = m_db.lastError();
        m_db.rollback();
        return Outcome::failed(error);
    };
    // A document locked by a folder stays for everyone; one locked by a user stays unless the folder's creator
    // removes it.
    QList<qint64> removed;
    QStringList removedNames, folderLocked, userLocked;
    QSqlQuery q = m_db.exec(
        QStringLiteral("SELECT ID, IsKey, KeyPublicFolder, FileName, FileExtName FROM T_FileInfo WHERE ID IN (") +
            list.sql() + QStringLiteral(")") + kPlacedIn + QStringLiteral(" ORDER BY ID") + m_db.forUpdate(),
        {folderId});
    if (!q.isActive())
        return failed();
    while (q.next()) {
        const QString name = q.value(3).toString() + QLatin1Char('.') + q.value(4).toString();
        // A folder lock wins over everything, even for the creator. A user lock stops only
        // non-creators. For example, a manager who is not the creator keeps both locked kinds,
        // while a creator removes user-locked documents too.
        if (q.value(2).toLongLong() != 0) {
            folderLocked << name;
        } else if (q.value(1).toInt() != 0 && !creator) {
            userLocked << name;
        } else {
            removed << q.value(0).toLongLong();
            removedNames << name;
        }
    }
    q.finish();
    QString folder;
    // The name, delete and log steps run only when something qualifies. They short-circuit, so the
    // first failure skips the rest and rolls back.
    if (!removed.isEmpty() &&
        (!folderName(folderId, &folder) ||
         !m_db.run(QStringLiteral("DELETE FROM T_Zx_Class_File WHERE Zx_Class_ID=? AND FileID IN (") +
                       IdList(removed).sql() + QLatin1Char(')'),
                   {folderId}) ||
         !log(QStringLiteral("从公共文件夹[%1]中移除文档:").arg(folder), removedNames)))
        return failed();
    if (!m_db.commit())
        return failed();
    // Listed ids that are not placed in the folder appear in none of the three lists, so they
    // never cause a message.
    if (folderLocked.isEmpty() && userLocked.isEmpty()) {
        // Nothing of the list is placed here any more: the window reloads without a word.
        if (removed.isEmpty())
            return Outcome::done();
        return Outcome::done(QCoreApplication::translate("PublicFolderCommands", "移除成功。"), Outcome::Icon::Plain);
    }
    QStringList lines;
    if (!removed.isEmpty())
        lines << QCoreApplication::translate("PublicFolderCommands", "已移除%n份文档。", nullptr, int(removed.size()));
    else
        lines << QCoreApplication::translate("PublicFolderCommands", "没有移除任何文档。");
    const QString separator = QCoreApplication::translate("PublicFolderCommands", "、");
    if (!folderLocked.isEmpty())
        lines << QCoreApplication::translate("PublicFolderCommands", "以下文档被公共文件夹锁定，未移除（请先解锁）：%1")
                     .arg(folderLocked.join(separator));
    if (!userLocked.isEmpty())
        lines << QCoreApplication::translate("PublicFolderCommands",
                                             "以下文档被用户锁定，未移除（仅此公共文件夹的创建者可以移除）：%1")
                     .arg(userLocked.join(separator));
    const QString text = lines.join(QLatin1Char('\n'));
    // When nothing went, the result is a refusal; when some went, it is a success with an
    // information icon.
    return removed.isEmpty() ? Outcome::refused(text) : Outcome::done(text, Outcome::Icon::Information);
}

bool PublicFolderCommands::folderName(qint64 folderId, QString* name)
{
    bool ok = false;
    *name = m_db.scalar(QStringLiteral("SELECT MC FROM T_Zx_Class WHERE ID=?"), {folderId}, &ok).toString();
    return ok;
}

bool PublicFolderCommands::log(const QString& phrase, const QStringList& names)
{
    // Only the joined names are cut to kLogNameLength characters; the account prefix and phrase
    // are always whole.
    return OperationLog::AddLog(m_db, m_user.usercode,
                                QLatin1Char('[') + m_user.usercode + QLatin1Char(']') + phrase +
                                    names.join(QLatin1Char(',')).left(kLogNameLength));
}

bool PublicFolderCommands::isCreator(qint64 folderId)
{
    bool ok = false;
    // False both when the folder has another creator and when the query fails.
    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Zx_Class WHERE ID=? AND Creator=?"),
                                   {folderId, m_user.usercode}, &ok);
    return ok && n.toLongLong() > 0;
}

bool PublicFolderCommands::mayManageMembers(qint64 folderId)
{
    // A manager is answered with no query at all. The right is checked before the creator query,
    // which runs only when the first two fail.
    return m_user.ismanager || hasRight(folderId, QStringLiteral("成员管理")) || isCreator(folderId);
}
