/*
 * Implements the changes to a document's version chain in T_FileInfo. nextVersion reads the
 * highest FileVers of a chain. setDefault points every row of a chain at a new default row.
 * deleteVersions removes single versions together with their chunks, search entries and log lines.
 * Each change runs in its own transaction and is rolled back when any statement fails, so a chain
 * is never left half-changed. A manager passes every permission check; any other user passes only
 * when the relevant creator matches their user code, ignoring case.
 */
#include "docstore/DocumentVersions.h"

#include "data/Db.h"
#include "data/OperationLog.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRow.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QSqlQuery>

// The chain is the default row (ID=documentId) plus every row hanging on it (UpID=documentId). MAX
// over no rows is NULL, so an empty chain gives 1. Versions 0, 1 and 3 give 4.
int DocumentVersions::nextVersion(Db& db, qint64 documentId)
{
    bool ok = false;
    const QVariant max = db.scalar(QStringLiteral("SELECT MAX(FileVers) FROM T_FileInfo WHERE ID=? OR UpID=?"),
                                   {documentId, documentId}, &ok);
    if (!ok)
        return -1;
    return (max.isNull() ? 0 : max.toInt()) + 1;
}

// Any T_FileShare row for fileId counts as a share. Callers must check *ok before trusting the
// result.
bool DocumentVersions::hasShare(qint64 fileId, bool* ok)
{
    const QVariant n = m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=?"), {fileId}, ok);
    return n.toLongLong() > 0;
}

// The error is read before rolling back, so the message reported is the failing statement's.
Outcome DocumentVersions::failAndRollBack()
{
    const QString error = m_db.lastError();
    m_db.rollback();
    return Outcome::failed(error);
}

Outcome DocumentVersions::setDefault(qint64 y, qint64 d, From from, const QString& documentName)
{
    bool ok = true;
    // Only the versions tab refuses shared documents. The document window instead moves the shares
    // to y inside the transaction below.
    if (from == From::VersionsTab) {
        const bool shared = hasShare(d, &ok);
        if (!ok)
            return Outcome::failed(m_db.lastError());
        if (shared)
            return Outcome::refused(
                QCoreApplication::translate("DocumentVersions", "该文档的默认版本已被共享，不能更改其默认版本。"));
    }

    DocumentRow row;
    QString error;
    // An empty error means the row does not exist; a filled one means the database failed.
    if (!DocumentRow::load(m_db, y, &row, &error)) {
        if (!error.isEmpty())
            return Outcome::failed(error);
        return from == From::DocumentWindow
                   ? Outcome::refused(QCoreApplication::translate("DocumentVersions", "此文档不存在。"))
                   : Outcome::silent();
    }
    if (row.fileVers == 0)
        return Outcome::refused(QCoreApplication::translate("DocumentVersions", "附加文档不允许设置为默认版本。"));

    // The initial version is the lowest ID in the chain flagged IsCSBB. Its creator, not y's,
    // decides who may change the default.
    QSqlQuery q =
        m_db.exec(QStringLiteral("SELECT ID FROM T_FileInfo WHERE (ID=? OR UpID=?) AND IsCSBB=1 ORDER BY ID"), {d, d});
    if (!q.isActive())
        return Outcome::failed(m_db.lastError());
    if (!q.next())
        return Outcome::silent();
    const qint64 initialId = q.value(0).toLongLong();
    // Releases the result set before more statements run on the same connection.
    q.finish();
    DocumentRow initial;
    if (!DocumentRow::load(m_db, initialId, &initial, &error))
        return error.isEmpty() ? Outcome::silent() : Outcome::failed(error);
    if (!m_user.ismanager && initial.creator.compare(m_user.usercode, Qt::CaseInsensitive) != 0)
        return Outcome::silent();
    // A row of another chain (a stale choice) would pull this chain under it.
    if (row.id != d && row.upId != d)
        return Outcome::silent();

    // The chain is changed as a whole or not at all: half of it would leave the document without a default row.
    if (!m_db.transaction())
        return Outcome::failed(m_db.lastError());
    // Example: chain d=10 with rows 11 and 12 (UpID 10), and y=12. The first UPDATE gives rows 10,
    // 11 and 12 UpID 12. The second sets row 12 back to UpID 0, so 12 is the default and 10 and 11
    // hang on it.
    if (!m_db.run(QStringLiteral("UPDATE T_FileInfo SET UpID=? WHERE UpID=? OR ID=?"), {y, d, d}) ||
        !m_db.run(QStringLiteral("UPDATE T_FileInfo SET UpID=0 WHERE ID=?"), {y}))
        return failAndRollBack();
    // The log line is written inside the same transaction, so a failure to log also undoes the
    // chain change.
    QString logText = QLatin1Char('[') + m_user.usercode + QStringLiteral("]将文档[");
    if (from == From::DocumentWindow) {
        if (!m_db.run(QStringLiteral("UPDATE T_FileShare SET FileID=? WHERE FileID=?"), {y, d}))
            return failAndRollBack();
        logText +=
            (documentName.isEmpty() ? row.displayName() : documentName) + QStringLiteral("]默认版本修改为ID为[FildID:");
    } else {
        logText += initial.displayName() + QStringLiteral("]当前版本修改为ID为[FildID:");
    }
    logText += QString::number(y) + QStringLiteral("]的文档。");
    if (!OperationLog::AddLog(m_db, m_user.usercode, logText))
        return failAndRollBack();
    if (!m_db.commit())
        return Outcome::failed(m_db.lastError());
    return Outcome::done(QCoreApplication::translate("DocumentVersions", "默认版本设置成功。"), Outcome::Icon::Plain);
}

QString DocumentVersions::deleteQuestion()
{
    return QCoreApplication::translate("DocumentVersions",
                                       "确定删除选中的记录吗？(仅文档创建者与管理员拥有此权限) \r\n"
                                       "注：如果文档被锁定、为初始版本或为默认版本，则不能被删除。");
}

// Each id is checked and deleted on its own, with one transaction per row. Ids deleted before a
// later failure stay deleted and are already in *deleted.
Outcome DocumentVersions::deleteVersions(const IdList& ids, qint64 d, QList<qint64>* deleted)
{
    if (deleted)
        deleted->clear();
    for (qint64 v : ids.ids()) {
        bool ok = true;
        const bool shared = hasShare(v, &ok);
        if (!ok)
            return Outcome::failed(m_db.lastError());
        if (shared)
            continue;
        DocumentRow row;
        QString error;
        if (!DocumentRow::load(m_db, v, &row, &error))
            return error.isEmpty() ? Outcome::done() : Outcome::failed(error);
        // UpID 0 is a default row, IsCSBB marks an initial version and isKey a locked one; all of
        // these are kept.
        if (row.upId == 0 || row.isCsbb || row.isKey)
            continue;
        if (!m_user.ismanager && row.creator.compare(m_user.usercode, Qt::CaseInsensitive) != 0)
            continue;
        // Only rows hanging directly on d are deleted, so a stale id from another chain is left
        // alone.
        if (row.upId != d)
            continue;

        const QString what = QStringLiteral("删除关联文档，文档名为：") + row.displayName() +
                             QStringLiteral("文档版本号为：") + QString::number(row.fileVers);
        if (!m_db.transaction())
            return Outcome::failed(m_db.lastError());
        ContentStore store(m_db);
        // The row, its chunks, its search entries, the user log and the document's file log go
        // together or not at all.
        if (!m_db.run(QStringLiteral("DELETE FROM T_FileInfo WHERE ID=?"), {v}) || !store.deleteChunks(v, &error) ||
            !SearchIndex::forgetDeleted(m_db, {v}, &error) ||
            !OperationLog::AddLog(m_db, m_user.usercode,
                                  QLatin1Char('[') + m_user.usercode + QLatin1Char(']') + what) ||
            !OperationLog::addFileLog(m_db, d, m_user.usercode, what)) {
            // A message from the content store or search index is preferred; otherwise the
            // database's last error is used.
            const QString why = error.isEmpty() ? m_db.lastError() : error;
            m_db.rollback();
            return Outcome::failed(why);
        }
        if (!m_db.commit())
            return Outcome::failed(m_db.lastError());
        if (deleted)
            deleted->append(v);
    }
    return Outcome::done();
}
