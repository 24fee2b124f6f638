/*
 * Creates a document from a template in two stages. create runs every check that needs no write:
 * library rights, name, target, template existence, ProgID, name length, folder existence and
 * whether the target file is in use. It then runs store through ConflictRetry::run. store performs
 * all writes in one write transaction: it locks and rereads the template, inserts the row, copies
 * the chunks, adds two log lines, rebuilds the file and commits. create then fills OpenedDocument
 * from values it computed itself.
 */
#include "docstore/DocumentFromTemplate.h"

#include "app/ConflictRetry.h"
#include "data/Db.h"
#include "data/FileRoutines.h"
#include "data/OperationLog.h"
#include "data/Rights.h"
#include "data/TextRoutines.h"
#include "docstore/ContentStore.h"
#include "docstore/FileNameCleaning.h"
#include "docstore/IsOpen.h"
#include "docstore/WorkingPath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>

QString DocumentFromTemplate::progIdFor(const QString& ext)
{
    // The comparison is exact, so "DOCX" yields an empty ProgID, which both create and store
    // refuse.
    if (ext == QLatin1String("ppt") || ext == QLatin1String("pptx"))
        return QStringLiteral("PowerPoint.Show");
    if (ext == QLatin1String("doc") || ext == QLatin1String("docx"))
        return QStringLiteral("Word.Document");
    if (ext == QLatin1String("xls") || ext == QLatin1String("xlsx"))
        return QStringLiteral("Excel.Sheet");
    if (ext == QLatin1String("vsd") || ext == QLatin1String("vsdx"))
        return QStringLiteral("Visio.Drawing");
    if (ext == QLatin1String("mpp") || ext == QLatin1String("mppx"))
        return QStringLiteral("MSProject.Project");
    return QString();
}

QString DocumentFromTemplate::cleanName(const QString& typed)
{
    // The name is trimmed before ChangeFileName cleans it, so surrounding spaces never reach the
    // stored name.
    return ChangeFileName(typed.trimmed());
}

bool DocumentFromTemplate::nameFitsEveryType(const QString& typed)
{
    // The check uses "pptx", which is as long as the longest extension progIdFor accepts, so a
    // name that fits here fits every supported type.
    return WorkingPath::documentNameFits(cleanName(typed), QStringLiteral("pptx"));
}

Outcome DocumentFromTemplate::create(qint64 templateId, const QString& typedName, const Target& target,
                                     const QString& directory, OpenedDocument* opened)
{
    // Library rights are checked before the name or the template, so a user without the right is
    // refused whatever was typed.
    if (target.library == 1 && !Rights::HasFunctionRight(m_db, m_user.usercode, 18))
        return Outcome::refused(QCoreApplication::translate(
            "DocumentFromTemplate", "对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。"));
    if (target.library == 2 && !Rights::HasFunctionRight(m_db, m_user.usercode, 17))
        return Outcome::refused(QCoreApplication::translate(
            "DocumentFromTemplate", "对不起，你没有将文档存储至空白模板库的权限(请与系统管理员联系)。"));
    const QString name = cleanName(typedName);
    if (name.isEmpty())
        return Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "文档名称不能为空。"));
    if (target.isEmpty())
        return Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "文档存储目录不能为空。"));
    if (templateId <= 0)
        return Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "请先选定需要创建的文档类型。"));

    DocumentRow source;
    QString error;
    // A failed load with an empty error means no such row and becomes a refusal; a non-empty error
    // is a database failure.
    if (!DocumentRow::load(m_db, templateId, &source, &error))
        return error.isEmpty()
                   ? Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "要创建的文档类型不存在。"))
                   : Outcome::failed(error);
    // Checked before anything is stored, so that a refused type leaves no row behind.
    const QString progId = progIdFor(source.fileExtName);
    if (progId.isEmpty())
        return Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "暂不支持此文档类型。"));
    // The length is checked against the template's real extension, which can be shorter than the
    // "pptx" used by nameFitsEveryType.
    if (!WorkingPath::documentNameFits(name, source.fileExtName))
        return Outcome::refused(WorkingPath::nameTooLongText());
    // Only personal folders are checked for existence. For a library target the row is stored with
    // folder 0, so folderId is not used.
    if (target.library < 0) {
        bool ok = false;
        const QVariant folder =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_Hx_Class WHERE ID=?"), {target.folderId}, &ok);
        if (!ok)
            return Outcome::failed(m_db.lastError());
        if (folder.toLongLong() == 0)
            return Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "存储目录不存在。"));
    }
    QString path;
    if (!WorkingPath::join(directory, SafeFileName(name + QLatin1Char('.') + source.fileExtName), &path, &error))
        return Outcome::failed(error);
    // This is the same in-use test that DocumentDownload runs before opening. Here it refuses
    // before anything is written or logged.
    if (QFileInfo::exists(path) && (IsOpen(path) || (m_held && m_held(path))))
        return Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "此文档已经打开。"));

    DocumentRow row;
    // ConflictRetry::run may call store more than once. Each call opens its own transaction and
    // rolls back on failure, and row is filled afresh each time.
    const Outcome stored = ConflictRetry::run(m_db, [&] { return store(source.id, name, target, path, &row); });
    if (!stored.ok())
        return stored;
    const QString now = DateTimeText(QDateTime::currentDateTime());
    opened->row = row;
    opened->path = path;
    opened->progId = progId;
    // The decision is reset to its defaults and made writable, since the new row is locked by its
    // creator.
    opened->decision = OpenDecision();
    opened->decision.readOnly = false;
    // Both times shown are the current moment, and the location is the target's list text, not a
    // path read back from the database.
    opened->locationText = QCoreApplication::translate("DocumentDownload", "位置：%1    创建时间：%2    最后更新：%3")
                               .arg(target.text, now, now);
    // Version 1 matches the FileVers that store inserts.
    opened->versionText = QCoreApplication::translate("DocumentSave", "当前版本号：%1 (默认版本)").arg(1);
    return Outcome::done();
}

Outcome DocumentFromTemplate::store(qint64 templateId, const QString& name, const Target& target, const QString& path,
                                    DocumentRow* row)
{
    if (!m_db.writeTransaction())
        return Outcome::failed(m_db.lastError());
    bool written = false;
    // Every failure path goes through fail. The rebuilt file is deleted only once written is set,
    // so a failure before the rebuild leaves any existing file at path untouched.
    const auto fail = [this, &written, &path](const Outcome& outcome) {
        m_db.rollback();
        if (written)
            QFile::remove(path);
        return outcome;
    };
    const auto failed = [&fail](const QString& text) { return fail(Outcome::failed(text)); };
    // The template is locked and read again: a rename or delete running meanwhile either waits for this creation
    // or has happened before it, so its chunks are copied under the name they carry now.
    bool exists = false;
    // A missing template takes the not-found refusal below, after the rollback.
    if (!DocumentRow::lock(m_db, templateId, &exists))
        return failed(m_db.lastError());
    DocumentRow source;
    QString error;
    if (!exists || !DocumentRow::load(m_db, templateId, &source, &error))
        return error.isEmpty() ? fail(Outcome::refused(
                                     QCoreApplication::translate("DocumentFromTemplate", "要创建的文档类型不存在。")))
                               : failed(error);
    // This repeats create's check on the freshly locked row, because the template's extension may
    // have changed since create read it.
    if (progIdFor(source.fileExtName).isEmpty())
        return fail(Outcome::refused(QCoreApplication::translate("DocumentFromTemplate", "暂不支持此文档类型。")));
    // A library target stores IsMB 1, IsMBGK as the library number and folder 0. A personal folder
    // stores IsMB 0, IsMBGK 0 and the folder id.
    const bool library = target.library >= 0;
    // A NULL memo is stored as an empty string.
    const QVariant memo = m_db.scalar(QStringLiteral("SELECT FileMemo FROM T_FileInfo WHERE ID=?"), {source.id});
    // The initial and default version, locked by its creator until the document window closes.
    const qint64 id = m_db.insertReturningId(
        QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                       "UpID,IsDel,IsMB,IsMBGK,UpdateTime,IsCSBB,IsKey,KeyUser,KeyPublicFolder,FileVers) "
                       "VALUES(?,?,?,?,?,?,?,0,0,?,?,?,1,1,?,0,1)"),
        {name, source.fileExtName, source.fileSize, library ? qint64(0) : target.folderId, m_user.usercode, name,
         memo.isNull() ? QString() : memo.toString(), library ? 1 : 0, library ? target.library : 0,
         source.updateTime.isValid() ? QVariant(source.updateTime) : QVariant(QDateTime::currentDateTime()),
         m_user.usercode});
    // A negative id means the insert failed. The statement fixes UpID 0, IsDel 0, IsCSBB 1, IsKey
    // 1, KeyPublicFolder 0 and FileVers 1, and sets KeyUser to the creator.
    if (id < 0)
        return failed(m_db.lastError());
    ContentStore content(m_db);
    // The chunks are found under the template's current file name, read under its lock, and copied
    // under the new id and name.
    if (!content.copyChunks(source.id, source.fileName, id, name, source.fileExtName, &error))
        return failed(error);
    // The access log line goes on the new row and names the template. The operation log line names
    // the new document with its extension.
    const QString document = name + QLatin1Char('.') + source.fileExtName;
    if (!OperationLog::addFileLog(m_db, id, m_user.usercode,
                                  QStringLiteral("新建文档,模板为：") + source.displayName()) ||
        !OperationLog::AddLog(m_db, m_user.usercode,
                              QLatin1Char('[') + m_user.usercode + QStringLiteral("]新建文档:") + document))
        return failed(m_db.lastError());
    // The row is read back so that *row carries what the database stored. An empty error here
    // means the row just inserted could not be found.
    if (!DocumentRow::load(m_db, id, row, &error))
        return failed(error.isEmpty() ? QStringLiteral("document %1 vanished inside its transaction").arg(id) : error);
    // Rebuilt before the commit: the rebuild checks the copied chunks (count, names, total against FileSize), and a
    // document the user is told has failed must not stay behind.
    written = true;
    if (!content.restoreToFile(id, name, source.fileExtName, path, {}, &error))
        return failed(error);
    // If the commit fails, written is already set, so fail also deletes the rebuilt file.
    if (!m_db.commit())
        return failed(m_db.lastError());
    return Outcome::done();
}
