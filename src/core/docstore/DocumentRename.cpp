/*
 * Renames a document or a template in one write transaction per attempt, and ConflictRetry repeats
 * an attempt as a whole. Both modes clean the typed name, then lock and read the row. They check
 * the user's right and whether the name fits, then call rename. rename changes the row's name, the
 * chunk names through ContentStore, the search index and the log together. Document mode decides
 * rights in mayRenameDocument, which reports a refusal and a database error through separate
 * outputs. Template mode only compares the creator with the user, unless the user is a manager.
 */
#include "docstore/DocumentRename.h"

#include "app/ConflictRetry.h"
#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/Rights.h"
#include "data/RollBack.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRow.h"
#include "docstore/FileNameCleaning.h"
#include "docstore/WorkingPath.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

QString emptyNameText()
{
    return QCoreApplication::translate("DocumentRename", "文件名不能为空。");
}

} // namespace

QString DocumentRename::cleanName(const QString& typed)
{
    // Trimming happens before and after ChangeFileName, so the stored name has no spaces at either
    // end whatever the cleaning leaves; a name of only spaces gives empty.
    return ChangeFileName(typed.trimmed()).trimmed();
}

bool DocumentRename::rename(qint64 id, const QString& oldName, const QString& ext, const QString& newName,
                            const QString& phrase, QString* error)
{
    // The chunks are renamed from oldName next, so oldName must be the name stored now; both
    // callers read it from the locked row.
    if (!m_db.run(QStringLiteral("UPDATE T_FileInfo SET FileName=? WHERE ID=?"), {newName, id})) {
        *error = m_db.lastError();
        return false;
    }
    // renameChunks and nameChanged fill error themselves, so error is not taken from lastError
    // here as it is for the two database calls around them.
    if (!ContentStore(m_db).renameChunks(id, oldName, newName, ext, error) ||
        !SearchIndex::nameChanged(m_db, id, error))
        return false;
    // For example, user u1 renaming report.doc to plan in document mode writes
    // "[u1]重命名文档:report.doc为plan.doc"; the extension never changes.
    const QString line = QLatin1Char('[') + m_user.usercode + phrase + oldName + QLatin1Char('.') + ext +
                         QStringLiteral("为") + newName + QLatin1Char('.') + ext;
    if (!OperationLog::AddLog(m_db, m_user.usercode, line)) {
        *error = m_db.lastError();
        return false;
    }
    return true;
}

// Returns false only on a database error. A refusal returns true with *allowed false and *refusal
// set, so callers must check both.
bool DocumentRename::mayRenameDocument(const DocumentRow& row, bool* allowed, QString* refusal, QString* error)
{
    *allowed = false;
    // A document someone else is editing, or that a public folder holds, keeps its name.
    if (row.isKey && (row.keyPublicFolder != 0 || row.keyUser.compare(m_user.usercode, Qt::CaseInsensitive) != 0)) {
        *refusal = QCoreApplication::translate("DocumentRename", "此文档已被锁定，不能重命名。");
        return true;
    }
    // A lock the user holds themself grants the rename, even to someone who is not the creator.
    if (m_user.ismanager || row.creator.compare(m_user.usercode, Qt::CaseInsensitive) == 0 ||
        (row.isKey && row.keyUser.compare(m_user.usercode, Qt::CaseInsensitive) == 0)) {
        *allowed = true;
        return true;
    }
    bool ok = false;
    // IsReadOnly 1 means the share may write.
    const qint64 shares = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=? AND UserCode=? "
                                                     "AND IsReadOnly=1"),
                                      {row.documentId(), m_user.usercode}, &ok)
                              .toLongLong();
    // ok false means the count query itself failed, which is reported as an error rather than as a
    // refusal.
    if (!ok) {
        *error = m_db.lastError();
        return false;
    }
    // Shares are looked up by documentId(), so a version or attachment is judged by the shares of
    // its chain's default row.
    if (shares > 0) {
        *allowed = true;
        return true;
    }
    // A writer in a public folder that holds the document may rename it, as that folder's window may save it.
    QList<qint64> folders;
    {
        // The placements are collected and the query closed in this block before HasFolderRight
        // runs its own queries.
        QSqlQuery q =
            m_db.exec(QStringLiteral("SELECT Zx_Class_ID FROM T_Zx_Class_File WHERE FileID=?"), {row.documentId()});
        if (!q.isActive()) {
            *error = m_db.lastError();
            return false;
        }
        while (q.next())
            folders << q.value(0).toLongLong();
    }
    for (qint64 folder : folders) {
        // The first placing folder in which the user holds "写入" allows the rename; HasFolderRight
        // yields only yes or no.
        if (Rights::HasFolderRight(m_db, folder, QStringLiteral("写入"), m_user.usercode)) {
            *allowed = true;
            return true;
        }
    }
    *refusal = QCoreApplication::translate("DocumentRename", "对不起，你没有重命名此文档的权限。");
    return true;
}

Outcome DocumentRename::renameDocument(qint64 id, const QString& typedName)
{
    return ConflictRetry::run(m_db, [&] { return renameDocumentOnce(id, typedName); });
}

Outcome DocumentRename::renameTemplate(qint64 id, const QString& typedName)
{
    return ConflictRetry::run(m_db, [&] { return renameTemplateOnce(id, typedName); });
}

Outcome DocumentRename::renameDocumentOnce(qint64 id, const QString& typedName)
{
    const QString name = cleanName(typedName);
    if (name.isEmpty())
        return Outcome::refused(emptyNameText());
    // The write transaction opens before the lock, so the lock, the read, the checks and the
    // update all share it.
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    QString error;
    const RollBack rollBack(m_db);
    bool exists = false;
    // Locking before loading keeps what is read of the row true until the commit.
    if (!DocumentRow::lock(m_db, id, &exists))
        return rollBack.failed(m_db.lastError());
    // The chunks carry the row's name as stored now, whatever the window remembers.
    DocumentRow row;
    // load clears error first, so a non-empty error is a database failure, while an empty one (or
    // exists false) means the row is gone and is refused.
    if (!exists || !DocumentRow::load(m_db, id, &row, &error)) {
        if (!error.isEmpty())
            return rollBack.failed(error);
        // Refusals roll back directly and return their own outcome; rollBack.failed would report
        // them as failures.
        m_db.rollback();
        return Outcome::refused(QCoreApplication::translate("DocumentRename", "此文档不存在。"));
    }
    bool allowed = false;
    QString refusal;
    if (!mayRenameDocument(row, &allowed, &refusal, &error))
        return rollBack.failed(error);
    if (!allowed) {
        m_db.rollback();
        return Outcome::refused(refusal);
    }
    // The length is checked with the stored extension, since the extension is kept.
    if (!WorkingPath::documentNameFits(name, row.fileExtName)) {
        m_db.rollback();
        return Outcome::refused(WorkingPath::nameTooLongText());
    }
    if (!rename(id, row.fileName, row.fileExtName, name, QStringLiteral("]重命名文档:"), &error))
        return rollBack.failed(error);
    if (!m_db.commit())
        return rollBack.failed(m_db.lastError());
    return Outcome::done(QCoreApplication::translate("DocumentRename", "重命名成功。"), Outcome::Icon::Plain);
}

Outcome DocumentRename::renameTemplateOnce(qint64 id, const QString& typedName)
{
    const QString name = cleanName(typedName);
    if (name.isEmpty())
        return Outcome::refused(emptyNameText());
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    const RollBack rollBack(m_db);
    // IsMB=1 limits the rename to templates, so a document id gives "此模板不存在。"; the forUpdate
    // clause takes the row lock here in place of DocumentRow::lock.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT FileName, FileExtName, Creator FROM T_FileInfo WHERE ID=? AND "
                                           "IsMB=1") +
                                m_db.forUpdate(),
                            {id});
    if (!q.isActive())
        return rollBack.failed(m_db.lastError());
    if (!q.next()) {
        m_db.rollback();
        return Outcome::refused(QCoreApplication::translate("DocumentRename", "此模板不存在。"));
    }
    const QString oldName = q.value(0).toString();
    const QString ext = q.value(1).toString();
    const QString creator = q.value(2).toString();
    // The result is closed before rename runs its updates on the same connection.
    q.finish();
    // Template mode has no key-lock or share check; only a manager or the creator (letter case
    // ignored) may rename.
    if (!m_user.ismanager && creator.compare(m_user.usercode, Qt::CaseInsensitive) != 0) {
        m_db.rollback();
        return Outcome::refused(QCoreApplication::translate("DocumentRename", "不允许重命名别人创建的模板。"));
    }
    if (!WorkingPath::documentNameFits(name, ext)) {
        m_db.rollback();
        return Outcome::refused(WorkingPath::nameTooLongText());
    }
    QString error;
    if (!rename(id, oldName, ext, name, QStringLiteral("]重命名模板:"), &error))
        return rollBack.failed(error);
    if (!m_db.commit())
        return rollBack.failed(m_db.lastError());
    return Outcome::done(QCoreApplication::translate("DocumentRename", "重命名成功。"), Outcome::Icon::Plain);
}
