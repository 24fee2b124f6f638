/*
 * Imports desktop files as new documents, or as new versions or attachments of an existing
 * document. checkStart vets a whole batch: its target, its file count and the library rights.
 * importFile then vets one file (its name, a .lnk, in use, empty) and hands it to
 * storeInTransaction, which writes the row, the chunks and the log lines in one transaction. The
 * Result status tells skipped, refused, failed, errored, cancelled and imported files apart.
 * sizeText and statusText format values for display.
 */
#include "docstore/DocumentImport.h"

#include "data/Db.h"
#include "data/FileRoutines.h"
#include "data/OperationLog.h"
#include "data/Rights.h"
#include "docstore/DocumentRow.h"
#include "docstore/IsOpen.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>

QString DocumentImport::Result::statusText() const
{
    // Only Imported and the two failure states have text; Skipped, Refused and Cancelled give an
    // empty string.
    switch (status) {
    case Status::Imported:
        return QCoreApplication::translate("DocumentImport", "成功");
    case Status::Failed:
    case Status::Error:
        return QCoreApplication::translate("DocumentImport", "失败");
    case Status::Skipped:
    case Status::Refused:
    case Status::Cancelled:
        break;
    }
    return QString();
}

bool DocumentImport::splitName(const QString& fileName, QString* name, QString* ext)
{
    // The last dot splits the name: "a.b.docx" gives "a.b" and "docx". A name with no dot, such as
    // "a.", or such as ".docx" is rejected.
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return false;
    *name = fileName.left(dot);
    *ext = fileName.mid(dot + 1);
    return !name->isEmpty() && !ext->isEmpty();
}

Outcome DocumentImport::checkAddable(const QString& fileName)
{
    // A colon causes a silent skip, which importFile reports as Skipped with no message. A .lnk
    // anywhere in the name is refused with a message.
    if (fileName.contains(QLatin1Char(':')))
        return Outcome::silent();
    if (fileName.contains(QLatin1String(".lnk")))
        return Outcome::refused(QCoreApplication::translate("DocumentImport", "不允许导入.lnk文件。"));
    return Outcome::done();
}

QString DocumentImport::sizeText(qint64 bytes)
{
    if (bytes <= 0)
        return QStringLiteral("0KB");
    // Hundredths of a kilobyte, rounded half to even: bytes * 100 / 1024 = bytes * 25 / 256.
    const qint64 scaled = bytes * 25;
    qint64 hundredths = scaled / 256;
    const qint64 rest = scaled % 256;
    if (rest > 128 || (rest == 128 && hundredths % 2 == 1))
        ++hundredths;
    QString text = QString::number(hundredths / 100);
    const qint64 fraction = hundredths % 100;
    if (fraction != 0) {
        // The fraction is padded to two digits and one trailing zero is dropped, so 150 hundredths
        // shows as "1.5KB".
        QString digits = QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        if (digits.endsWith(QLatin1Char('0')))
            digits.chop(1);
        text += QLatin1Char('.') + digits;
    }
    return text + QStringLiteral("KB");
}

int DocumentImport::highestVersion(qint64 documentId)
{
    bool ok = false;
    // Takes the highest FileVers over the row and every row hanging from it. An empty result
    // (NULL) reads as 0, and a failed query gives -1, with the cause in m_db.lastError().
    const QVariant max = m_db.scalar(QStringLiteral("SELECT MAX(FileVers) FROM T_FileInfo WHERE UpID=? OR ID=?"),
                                     {documentId, documentId}, &ok);
    if (!ok)
        return -1;
    return max.isNull() ? 0 : max.toInt();
}

Outcome DocumentImport::loadDocument(qint64 documentId, DocumentRow* row, int* highest)
{
    QString error;
    // An empty error means no such row and becomes the "未找到此文档。" refusal.
    if (!DocumentRow::load(m_db, documentId, row, &error))
        return error.isEmpty() ? Outcome::refused(QCoreApplication::translate("DocumentImport", "未找到此文档。"))
                               : Outcome::failed(error);
    const int max = highestVersion(documentId);
    if (max < 0)
        return Outcome::failed(m_db.lastError());
    if (highest)
        *highest = max;
    return Outcome::done();
}

Outcome DocumentImport::checkStart(const Target& target, int fileCount)
{
    // Version mode needs no folder, and a library target (library 0 or above) counts as a target
    // even with folder 0.
    if (!target.versionMode && target.library < 0 && target.folderId <= 0)
        return Outcome::refused(QCoreApplication::translate("DocumentImport", "导入目录不能为空。"));
    if (fileCount <= 0)
        return Outcome::refused(QCoreApplication::translate("DocumentImport", "需添加要上传的文档。"));
    // Version imports skip the library rights checks, because they go into the document's own
    // folder.
    if (target.versionMode)
        return Outcome::done();
    if (target.library == 1 && !Rights::HasFunctionRight(m_db, m_user.usercode, 18))
        return Outcome::refused(QCoreApplication::translate(
            "DocumentImport", "对不起，你没有将文档存储至公共模板库的权限(请与系统管理员联系)。"));
    if (target.library == 2 && !Rights::HasFunctionRight(m_db, m_user.usercode, 17))
        return Outcome::refused(QCoreApplication::translate(
            "DocumentImport", "对不起，你没有将文档存储至空白模板库的权限(请与系统管理员联系)。"));
    return Outcome::done();
}

DocumentImport::Result DocumentImport::importFile(const QString& path, const Target& target, const Progress& progress)
{
    Result result;
    const QString fileName = QFileInfo(path).fileName();
    QString name;
    QString ext;
    // A name that cannot be split returns the Result as constructed, with no message.
    if (!splitName(fileName, &name, &ext))
        return result;
    const Outcome addable = checkAddable(fileName);
    if (!addable.ok()) {
        // A silent outcome becomes Skipped and any other refusal becomes Refused, with the
        // outcome's message carried over.
        result.status = addable.kind == Outcome::Kind::Silent ? Status::Skipped : Status::Refused;
        result.message = addable.message;
        return result;
    }
    const qint64 size = GetFileVolume(path);
    // A file we may only read cannot be probed for writing; it is read like any other.
    const bool held = QFileInfo(path).isWritable() && IsOpen(path);
    // An in-use file or a size of zero or less fails with its own message before any transaction
    // starts.
    if (held || size <= 0) {
        result.status = Status::Failed;
        result.message = held ? QCoreApplication::translate("DocumentImport", "文件正被其他程序使用。")
                              : QCoreApplication::translate("DocumentImport", "文件是空的或不存在。");
        return result;
    }
    return storeInTransaction(path, name, ext, size, target, progress);
}

DocumentImport::Result DocumentImport::storeInTransaction(const QString& path, const QString& name, const QString& ext,
                                                          qint64 size, const Target& target, const Progress& progress)
{
    Result result;
    // Each database error rolls back and returns Error with the text, so no row, chunk or log line
    // survives.
    const auto error = [&](const QString& text) {
        m_db.rollback();
        result.status = Status::Error;
        result.message = text;
        return result;
    };
    if (!m_db.transaction()) {
        result.status = Status::Error;
        result.message = m_db.lastError();
        return result;
    }

    const QString document = name + QLatin1Char('.') + ext;
    // The defaults describe a new default row in a personal folder: UpID 0, IsCSBB 1 and version
    // 1.
    qint64 folder = target.folderId;
    qint64 upId = 0;
    int isCsbb = 1;
    int version = 1;
    int isMb = 0;
    int isMbgk = 0;
    QString fileLog;
    if (target.versionMode) {
        // The document's row lock comes before its chain is read: imports and saves of versions of the same
        // document, in this client or another, then take their numbers one after the other.
        bool exists = false;
        if (!DocumentRow::lock(m_db, target.documentId, &exists))
            return error(m_db.lastError());
        DocumentRow d;
        QString readError;
        if (!exists || !DocumentRow::load(m_db, target.documentId, &d, &readError))
            return error(readError.isEmpty() ? QStringLiteral("未找到此文档。") : readError);
        // The chain hangs on its default row, which another window may have moved since this one read it.
        const qint64 root = d.documentId();
        // If the default row differs from the locked one, it is locked too, so the version number
        // below is taken under its lock.
        if (root != d.id && !DocumentRow::lock(m_db, root, &exists))
            return error(m_db.lastError());
        // A version row takes the document's folder, hangs from the default row and is not the
        // default (IsCSBB 0).
        folder = d.folderId;
        upId = root;
        isCsbb = 0;
        if (target.attachment) {
            // An attachment uses version 0, so it never raises the chain's highest version.
            version = 0;
            fileLog = QStringLiteral("附加文档：") + document;
        } else {
            const int max = highestVersion(root);
            if (max < 0)
                return error(m_db.lastError());
            // Worked example: a chain holding versions 1, 2 and 3 gives the new row version 4.
            version = max + 1;
            fileLog = QStringLiteral("添加新版本,版本号为:") + QString::number(version) +
                      QStringLiteral(" 文件名为：") + document;
        }
    } else if (target.library >= 0) {
        // A library import stores folder 0 and puts the library number in IsMBGK.
        isMb = 1;
        isMbgk = target.library;
        folder = 0;
    }

    // FileKey repeats the name and FileMemo stays empty. UpdateTime is the moment of the import.
    const qint64 id = m_db.insertReturningId(
        QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                       "UpID,IsDel,IsMB,IsMBGK,UpdateTime,IsCSBB,FileVers) VALUES(?,?,?,?,?,?,?,?,0,?,?,?,?,?)"),
        {name, ext, size, folder, m_user.usercode, name, QString(), upId, isMb, isMbgk, QDateTime::currentDateTime(),
         isCsbb, version});
    if (id < 0)
        return error(m_db.lastError());
    // In version mode the access log line goes on the default row, not on the new one.
    if (target.versionMode && !OperationLog::addFileLog(m_db, upId, m_user.usercode, fileLog))
        return error(m_db.lastError());

    ContentStore store(m_db);
    QString storeError;
    bool cancelled = false;
    qint64 stored = 0;
    // Cancellation rolls back and returns Cancelled with no message, which keeps it apart from
    // Error.
    if (!store.storeFile(id, name, ext, path, progress, &storeError, &cancelled, &stored)) {
        if (cancelled) {
            m_db.rollback();
            result.status = Status::Cancelled;
            return result;
        }
        return error(storeError);
    }
    // The file changed while it was read: the row states what was stored.
    if (stored != size && !m_db.run(QStringLiteral("UPDATE T_FileInfo SET FileSize=? WHERE ID=?"), {stored, id}))
        return error(m_db.lastError());
    // Last, so that the T_Log key is held only for a moment.
    if (!OperationLog::AddLog(m_db, m_user.usercode,
                              QLatin1Char('[') + m_user.usercode + QStringLiteral("]导入文档:") + document))
        return error(m_db.lastError());
    // A failed commit reports Error with the database's text.
    if (!m_db.commit()) {
        result.status = Status::Error;
        result.message = m_db.lastError();
        return result;
    }
    // An imported Result carries the new row's id and its version, which is 0 for an attachment.
    result.status = Status::Imported;
    result.id = id;
    result.version = version;
    return result;
}
