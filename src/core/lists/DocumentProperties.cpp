/*
 * Reads one document row for the properties tab and saves the edited fields back. save validates
 * the input, reloads the row through load, and checks that the user is a manager or the creator.
 * It then renames the stored chunks, updates the row and, when the name or key changed, the search
 * index, all in one transaction. load signals a missing row with an empty error, and save relies
 * on that to tell "no record" from a database failure.
 */
#include "lists/DocumentProperties.h"

#include "data/Db.h"
#include "data/FolderTrees.h"
#include "data/TextRoutines.h"
#include "docstore/ContentStore.h"
#include "docstore/FileNameCleaning.h"
#include "docstore/WorkingPath.h"
#include "search/SearchIndex.h"

#include <QCoreApplication>
#include <QSqlQuery>

bool DocumentProperties::load(qint64 id, Fields* fields, QString* error)
{
    // Cleared first, so an empty error after false reliably means the row does not exist.
    if (error)
        error->clear();
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID, UpID, FileHXClass, FileName, FileExtName, Creator, AddTime, "
                                           "FileSize, FileKey, FileMemo FROM T_FileInfo WHERE ID=?"),
                            {id});
    if (!q.isActive()) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    if (!q.next())
        return false;
    Fields f;
    f.id = q.value(0).toLongLong();
    f.upId = q.value(1).toLongLong();
    f.folderId = q.value(2).toLongLong();
    f.fileName = q.value(3).toString();
    f.fileExtName = q.value(4).toString();
    f.creator = q.value(5).toString();
    f.addTime = Dialect::toDateTime(q.value(6));
    f.fileSize = q.value(7).toLongLong();
    f.fileKey = q.value(8).toString();
    f.fileMemo = q.value(9).toString();
    // The result set is released before FolderPath runs its own statements.
    q.finish();
    f.folderPath = FolderTrees::FolderPath(m_db, f.folderId, 1);
    *fields = f;
    return true;
}

Outcome DocumentProperties::save(qint64 d, const Input& input)
{
    // Required-field checks use the cleaned name, so a name that cleaning leaves blank is refused
    // as missing.
    const QString name = ChangeFileName(input.fileName);
    // A field of blanks is as empty as an empty one.
    if (input.fileKey.trimmed().isEmpty() || input.addTime.trimmed().isEmpty() || name.trimmed().isEmpty())
        return Outcome::refused(QCoreApplication::translate("DocumentProperties", "*号为必填项。"));
    const QDateTime addTime = ParseDateTimeText(input.addTime);
    if (!addTime.isValid())
        return Outcome::refused(
            QCoreApplication::translate("DocumentProperties", "导入日期必须为日期型（如2010-9-6）。"));

    Fields row;
    QString error;
    // A missing row becomes a refusal, and a query failure becomes a failure carrying the
    // database's text.
    if (!load(d, &row, &error))
        return error.isEmpty() ? Outcome::refused(QCoreApplication::translate("DocumentProperties", "无此记录。"))
                               : Outcome::failed(error);
    if (!m_user.ismanager && row.creator.compare(m_user.usercode, Qt::CaseInsensitive) != 0)
        return Outcome::refused(QCoreApplication::translate(
            "DocumentProperties", "对不起，你没有修改权限(仅文档创建者与管理员拥有此权限)。"));

    // The length check applies only when the name changes, so an unchanged long name still saves.
    if (name != row.fileName && !WorkingPath::documentNameFits(name, row.fileExtName))
        return Outcome::refused(WorkingPath::nameTooLongText());

    // The chunks carry the name: the row and its chunks change together, or the document would no longer open.
    if (!m_db.transaction())
        return Outcome::failed(m_db.lastError());
    // The chunks are renamed before the row is updated. If the rename fails, the rollback leaves
    // both untouched.
    if (name != row.fileName && !ContentStore(m_db).renameChunks(d, row.fileName, name, row.fileExtName, &error)) {
        m_db.rollback();
        return Outcome::failed(error);
    }
    if (!m_db.run(QStringLiteral("UPDATE T_FileInfo SET FileName=?, FileHXClass=?, FileKey=?, FileMemo=?, AddTime=?, "
                                 "UpdateTime=? WHERE ID=?"),
                  {name, input.folderId, input.fileKey, input.fileMemo, addTime, QDateTime::currentDateTime(), d})) {
        error = m_db.lastError();
        m_db.rollback();
        return Outcome::failed(error);
    }
    // The index is refreshed only when the name or key differs from the stored row. Memo, folder
    // or date changes skip it.
    if ((name != row.fileName || input.fileKey != row.fileKey) && !SearchIndex::nameChanged(m_db, d, &error)) {
        m_db.rollback();
        return Outcome::failed(error);
    }
    if (!m_db.commit())
        return Outcome::failed(m_db.lastError());
    return Outcome::done(QCoreApplication::translate("DocumentProperties", "执行成功。"), Outcome::Icon::Plain);
}
