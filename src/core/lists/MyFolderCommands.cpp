/*
 * Carries out the my-folder window's delete, recycle, restore, empty and share-cancelling
 * commands, and supplies their question and status texts. Each command parses the selected ids,
 * builds its SQL and hands it, with the operation-log line, to runAll. runAll runs everything in
 * one transaction, so the changes and the log line are kept or dropped together. Permanent removal
 * goes through cascade, which also clears the rows hanging off the documents and their versions.
 * freeIds narrows a selection to documents that are neither locked nor placed in a folder.
 */
#include "lists/MyFolderCommands.h"

#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/SelectionIds.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

constexpr int kLogNameLength = 850;

// What goes when documents are removed for good, for the rows a subquery names (one "?" at most): first the
// chunks, shares, messages and indexed texts of their versions and attachments, then their own, then the chain rows.
QStringList cascade(Db& db, const QString& rows, bool withAccessLog)
{
    // chain selects the rows whose UpID is one of rows, that is the documents' versions and
    // attachments, one level down.
    const QString chain = QStringLiteral("SELECT ID FROM T_FileInfo WHERE UpID IN(") + rows + QLatin1Char(')');
    QStringList statements;
    for (const char* table : {"T_FileData", "T_FileShare", "T_MessageBox"}) {
        statements << QStringLiteral("DELETE FROM %1 WHERE FileID IN(%2)").arg(QLatin1String(table), chain)
                   << QStringLiteral("DELETE FROM %1 WHERE FileID IN(%2)").arg(QLatin1String(table), rows);
    }
    statements << SearchIndex::forgetStatements(db, chain) << SearchIndex::forgetStatements(db, rows);
    // Only the documents' own access log goes; the lines of their versions stay, as the operation log does.
    if (withAccessLog)
        statements << QStringLiteral("DELETE FROM T_FileOpenLog WHERE FileID IN(") + rows + QLatin1Char(')');
    // T_FileInfo goes last, with chain before the documents: the chain statements, and in
    // emptyRecycleBin the document statements too, find their ids through T_FileInfo. Once the
    // documents were gone, chain would match nothing and their versions would stay.
    statements << QStringLiteral("DELETE FROM T_FileInfo WHERE ID IN(") + chain + QLatin1Char(')')
               << QStringLiteral("DELETE FROM T_FileInfo WHERE ID IN(") + rows + QLatin1Char(')');
    return statements;
}

QString notIds(const QString& text)
{
    return QStringLiteral("not a list of document ids: %1").arg(text);
}

} // namespace

QString MyFolderCommands::deleteQuestion()
{
    return QCoreApplication::translate("MyFolderCommands",
                                       "是否彻底删除,彻底删除将不可恢复？选‘是’将彻底删除；选‘否’将移至回收站。");
}

QString MyFolderCommands::deleteForGoodQuestion()
{
    return QCoreApplication::translate("MyFolderCommands", "确定彻底删除吗？删除后将不可恢复。");
}

QString MyFolderCommands::emptyQuestion()
{
    return QCoreApplication::translate("MyFolderCommands", "确定清空吗?");
}

QString MyFolderCommands::cancelSharesQuestion()
{
    return QCoreApplication::translate("MyFolderCommands", "确定撤消共享吗?");
}

QString MyFolderCommands::deletingStatus()
{
    return QCoreApplication::translate("MyFolderCommands", "正在删除文档......");
}

QString MyFolderCommands::finishedStatus()
{
    return QCoreApplication::translate("MyFolderCommands", "完成");
}

QString MyFolderCommands::logNames(const QString& selectedNames)
{
    return selectedNames.left(kLogNameLength);
}

QString MyFolderCommands::logLine(const QString& phrase) const
{
    // Each caller's phrase starts with "]", closing the bracket: usercode "u1" with "]还原文档:" gives
    // "[u1]还原文档:".
    return QLatin1Char('[') + m_user.usercode + phrase;
}

bool MyFolderCommands::deletableIds(const QString& ids, QString* deletable, QString* error)
{
    deletable->clear();
    IdList list;
    if (!IdList::parse(ids, &list)) {
        if (error)
            *error = notIds(ids);
        return false;
    }
    IdList free;
    if (!freeIds(list, &free, error))
        return false;
    *deletable = free.text();
    return true;
}

bool MyFolderCommands::freeIds(const IdList& ids, IdList* deletable, QString* error)
{
    *deletable = IdList();
    // An empty selection yields an empty result without a query.
    if (ids.isEmpty())
        return true;
    // IsKey=0 keeps out locked documents, and the NOT IN keeps out any document with a
    // T_Zx_Class_File placement.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID FROM T_FileInfo WHERE IsKey=0 AND ID IN(") + ids.sql() +
                            QStringLiteral(") AND ID NOT IN(SELECT FileID FROM T_Zx_Class_File) ORDER BY ID"));
    if (!q.isActive()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    QList<qint64> found;
    while (q.next())
        found << q.value(0).toLongLong();
    *deletable = IdList(found);
    return true;
}

bool MyFolderCommands::runAll(const QStringList& statements, const QVariantList& params, const QString& logText,
                              QString* error)
{
    if (!m_db.transaction()) {
        *error = m_db.lastError();
        return false;
    }
    for (const QString& sql : statements) {
        // Parameters are bound only to statements holding a "?", so one list serves every
        // statement of a command; a statement without one gets none.
        if (!m_db.run(sql, sql.contains(QLatin1Char('?')) ? params : QVariantList())) {
            *error = m_db.lastError();
            // Rolling back on the first failure leaves no part of the command applied.
            m_db.rollback();
            return false;
        }
    }
    // The log line is written inside the same transaction; an empty text, as from cancelShares,
    // writes none.
    if (!logText.isEmpty() && !OperationLog::AddLog(m_db, m_user.usercode, logText)) {
        *error = m_db.lastError();
        m_db.rollback();
        return false;
    }
    if (!m_db.commit()) {
        *error = m_db.lastError();
        return false;
    }
    return true;
}

Outcome MyFolderCommands::deleteForGood(const QString& idText, const QString& selectedNames, bool onlyFree)
{
    IdList ids;
    Outcome stop;
    // When the selection is not read, the outcome ParseSelectionIds filled in is returned and
    // nothing changes.
    if (!ParseSelectionIds(idText, &ids, &stop))
        return stop;
    QString error;
    IdList targets = ids;
    if (onlyFree) {
        // The question may have stayed open while someone locked or placed a document.
        if (!freeIds(ids, &targets, &error))
            return Outcome::failed(error);
        // Every selected document has become locked or placed, so there is nothing to delete and
        // no message.
        if (targets.isEmpty())
            return Outcome::silent();
    }
    // true also removes the documents' access log; the operation log records the names, cut by
    // logNames to 850 characters.
    if (!runAll(cascade(m_db, targets.sql(), true), {},
                logLine(QStringLiteral("]物理删除文档:")) + logNames(selectedNames), &error))
        return Outcome::failed(error);
    return Outcome::done(QCoreApplication::translate("MyFolderCommands", "删除成功。"));
}

Outcome MyFolderCommands::moveToRecycleBin(const QString& idText, const QString& selectedNames)
{
    IdList ids;
    Outcome stop;
    if (!ParseSelectionIds(idText, &ids, &stop))
        return stop;
    QString error;
    // Moving to the bin only sets IsDel, which the list filter reads; restore sets it back to 0,
    // and nothing else is touched.
    if (!runAll({QStringLiteral("UPDATE T_FileInfo SET IsDel=1 WHERE ID IN(") + ids.sql() + QLatin1Char(')')}, {},
                logLine(QStringLiteral("]逻辑删除文档:")) + logNames(selectedNames), &error))
        return Outcome::failed(error);
    return Outcome::done(QCoreApplication::translate("MyFolderCommands", "已成功移至回收站。"));
}

Outcome MyFolderCommands::emptyRecycleBin()
{
    // Chosen by creator, not by the list's folders.
    const QString bin = QStringLiteral("SELECT ID FROM T_FileInfo WHERE IsDel=1 AND Creator=?");
    QString error;
    // false keeps the documents' access-log lines, unlike deleteForGood.
    if (!runAll(cascade(m_db, bin, false), {m_user.usercode}, logLine(QStringLiteral("]执行清空文档操作。")), &error))
        return Outcome::failed(error);
    return Outcome::done(QCoreApplication::translate("MyFolderCommands", "清空成功。"));
}

Outcome MyFolderCommands::restore(const QString& idText, const QString& selectedNames)
{
    IdList ids;
    Outcome stop;
    if (!ParseSelectionIds(idText, &ids, &stop))
        return stop;
    QString error;
    if (!runAll({QStringLiteral("UPDATE T_FileInfo SET IsDel=0 WHERE ID IN(") + ids.sql() + QLatin1Char(')')}, {},
                logLine(QStringLiteral("]还原文档:")) + logNames(selectedNames), &error))
        return Outcome::failed(error);
    return Outcome::done(QCoreApplication::translate("MyFolderCommands", "已成功还原。"), Outcome::Icon::Question);
}

Outcome MyFolderCommands::cancelShares(const QString& idText)
{
    IdList ids;
    Outcome stop;
    if (!ParseSelectionIds(idText, &ids, &stop))
        return stop;
    QString error;
    // Removes every share row of the selected documents, whoever they were shared with, and writes
    // no operation-log line.
    if (!runAll({QStringLiteral("DELETE FROM T_FileShare WHERE FileID IN(") + ids.sql() + QLatin1Char(')')}, {},
                QString(), &error))
        return Outcome::failed(error);
    return Outcome::done();
}
