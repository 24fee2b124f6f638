/*
 * Rebuilds a stored document row as a file and records the download. Both entry points pass
 * through target, which joins a cleaned display name onto the chosen directory, and then restore,
 * which has ContentStore write the file and only then writes the operation log and the access log
 * lines through log. fetchForOpening adds the in-use check, the ProgID lookup and the read-only
 * decision, and fills the OpenedDocument. fetchInto only hands back the path.
 */
#include "docstore/DocumentDownload.h"

#include "data/Db.h"
#include "data/FileRoutines.h"
#include "data/FolderTrees.h"
#include "data/OperationLog.h"
#include "data/TextRoutines.h"
#include "docstore/DocumentRow.h"
#include "docstore/IsOpen.h"
#include "docstore/OfficeTypes.h"
#include "docstore/OpenedDocument.h"
#include "docstore/WorkingPath.h"

#include <QCoreApplication>
#include <QFileInfo>

QString DocumentDownload::locationText(Db& db, const DocumentRow& row)
{
    // Fills the three placeholders in order: the folder path of row.folderId from FolderTrees,
    // then AddTime and UpdateTime as DateTimeText renders them.
    return QCoreApplication::translate("DocumentDownload", "位置：%1    创建时间：%2    最后更新：%3")
        .arg(FolderTrees::FolderPath(db, row.folderId, 1), DateTimeText(row.addTime), DateTimeText(row.updateTime));
}

QString DocumentDownload::versionText(const DocumentRow& row)
{
    // An UpID of 0 marks the default row, which gets the " (默认版本)" suffix; any other row shows its
    // FileVers alone.
    if (row.upId == 0)
        return QCoreApplication::translate("DocumentDownload", "当前版本：%1 (默认版本)").arg(row.fileVers);
    return QCoreApplication::translate("DocumentDownload", "当前版本：%1").arg(row.fileVers);
}

bool DocumentDownload::loadRows(const QString& idList, QList<DocumentRow>* rows, QString* error)
{
    IdList ids;
    // The whole list is parsed before any query runs, so "12,x" fails here with the raw text in
    // *error and no rows are read.
    if (!IdList::parse(idList, &ids)) {
        if (error)
            *error = QStringLiteral("not a list of document ids: %1").arg(idList);
        return false;
    }
    return DocumentRow::loadList(m_db, ids, rows, error);
}

bool DocumentDownload::target(const DocumentRow& row, const QString& directory, QString* path, QString* error)
{
    return WorkingPath::join(directory, SafeFileName(row.displayName()), path, error);
}

Outcome DocumentDownload::restore(const DocumentRow& row, const QString& path, const Progress& progress)
{
    ContentStore store(m_db);
    QString error;
    // The log lines are written only after the file is rebuilt, so a failed restore leaves no
    // download record. A log failure still returns failed, with the file already on disk.
    if (!store.restoreToFile(row.id, row.fileName, row.fileExtName, path, progress, &error))
        return Outcome::failed(error);
    if (!log(row))
        return Outcome::failed(m_db.lastError());
    return Outcome::done();
}

bool DocumentDownload::log(const DocumentRow& row)
{
    // && stops at the first failure, so when the operation log line cannot be added the access log
    // line is never attempted.
    return OperationLog::AddLog(m_db, m_user.usercode,
                                QLatin1Char('[') + m_user.usercode + QStringLiteral("]下载文档:") +
                                    row.displayName()) &&
           OperationLog::addDownloadLog(m_db, row.id, m_user.usercode);
}

Outcome DocumentDownload::fetchForOpening(const DocumentRow& row, const QString& directory, const QString& flag,
                                          qint64 folderId, const Progress& progress, OpenedDocument* opened)
{
    QString path;
    QString error;
    if (!target(row, directory, &path, &error))
        return Outcome::failed(error);
    // Rebuilding over a file another program, or one of our document windows, still has open would pull it from
    // under that editor; a later save of that window would then store another row's content.
    // The user still asked for the document: the refusal ends the opening like any other, with its log lines.
    if (QFileInfo::exists(path) && (IsOpen(path) || (m_held && m_held(path)))) {
        // Even the refusal is logged, so an attempt to reopen a document counts as a download in
        // both logs.
        if (!log(row))
            return Outcome::failed(m_db.lastError());
        return Outcome::refused(alreadyOpenMessage());
    }
    QString progId;
    // Only types opened in the client look up a ProgID. Such a type with no ProgID is refused,
    // while every other type keeps an empty ProgID and goes to the desktop.
    if (OfficeTypes::opensInClient(row.fileExtName)) {
        progId = OfficeTypes::progId(row.fileExtName);
        if (progId.isEmpty())
            return Outcome::refused(QCoreApplication::translate("DocumentDownload", "暂不支持此文档类型。"));
    }
    OpenDecision decision;
    // The read-only decision is made only for hosted types; the others keep a default-constructed
    // OpenDecision.
    if (!progId.isEmpty() && !OpenDecision::decide(m_db, row, flag, folderId, m_user, &decision, &error))
        return Outcome::failed(error);
    // The file is rebuilt only after every refusal, so a refused opening leaves any existing file
    // at path as it was.
    const Outcome restored = restore(row, path, progress);
    if (!restored.ok())
        return restored;
    opened->row = row;
    opened->path = path;
    opened->progId = progId;
    opened->decision = decision;
    if (!progId.isEmpty()) {
        opened->locationText = locationText(m_db, row);
        opened->versionText = versionText(row);
    }
    return Outcome::done();
}

Outcome DocumentDownload::fetchInto(const DocumentRow& row, const QString& folder, const Progress& progress,
                                    QString* path)
{
    QString file;
    QString error;
    if (!target(row, folder, &file, &error))
        return Outcome::failed(error);
    const Outcome restored = restore(row, file, progress);
    // *path is written only on success; on failure the caller's string stays untouched.
    if (restored.ok() && path)
        *path = file;
    return restored;
}
