/*
 * Stores an edited working copy back into the store, either over the opened row or as a new
 * version of its document. makeCopy first copies the host file into the temp save directory.
 * saveOver locks the row, compares it with the Stamp taken when it was opened, replaces the
 * content and moves UpdateTime on. saveAsVersion locks the row and its chain's default row,
 * numbers the new version and stores the copy in a new row. Both commit before reading the
 * resulting row back for the caller.
 */
#include "docstore/DocumentSave.h"

#include "app/ProfileDirs.h"
#include "data/Db.h"
#include "data/FileRoutines.h"
#include "data/OperationLog.h"
#include "docstore/DocumentVersions.h"
#include "docstore/WorkingPath.h"

#include <QCoreApplication>
#include <QSqlQuery>

namespace {

// Stamps are stored to the second.
qint64 seconds(const QDateTime& t)
{
    // An invalid time compares as -1, so two invalid times match each other and never match a
    // valid one.
    return t.isValid() ? t.toSecsSinceEpoch() : -1;
}

} // namespace

bool DocumentSave::Stamp::matches(const DocumentRow& row) const
{
    // For example, an opened stamp of 10:00:05.900 and a row time of 10:00:05.100 both give the
    // same second and match, provided the sizes agree.
    return seconds(updateTime) == seconds(row.updateTime) && fileSize == row.fileSize;
}

bool DocumentSave::makeCopy(const QString& hostFile, const QString& name, const QString& ext, QString* copy,
                            QString* error)
{
    if (!ProfileDirs::ensureWorkingDirs()) {
        if (error)
            *error = QStringLiteral("cannot create the working directory %1").arg(ProfileDirs::tempSave());
        return false;
    }
    QString target;
    // The name passes through SafeFileName before joining; a failing join returns with the error
    // it set.
    if (!WorkingPath::join(ProfileDirs::tempSave(), SafeFileName(name + QLatin1Char('.') + ext), &target, error))
        return false;
    QString why;
    if (!CopyFileBytes(hostFile, target, &why)) {
        if (error)
            *error = QStringLiteral("cannot copy %1 to %2: %3").arg(hostFile, target, why);
        return false;
    }
    *copy = target;
    return true;
}

QString DocumentSave::changedMessage()
{
    return QCoreApplication::translate("DocumentSave",
                                       "此文档在您打开之后已被其他用户修改并保存，保存将覆盖其修改。\r\n"
                                       "是否将您的修改另存为新版本?");
}

QString DocumentSave::savedVersionText(const DocumentRow& row)
{
    // A row without UpID is its chain's default row and is labelled as such.
    if (row.upId == 0)
        return QCoreApplication::translate("DocumentSave", "当前版本号：%1 (默认版本)").arg(row.fileVers);
    return QCoreApplication::translate("DocumentSave", "当前版本号：%1").arg(row.fileVers);
}

Outcome DocumentSave::rollBack(const QString& error)
{
    m_db.rollback();
    return Outcome::failed(error);
}

Outcome DocumentSave::saveOver(qint64 fileId, const QString& copy, const Stamp& opened, const Progress& progress,
                               DocumentRow* saved, bool* changed)
{
    if (changed)
        *changed = false;
    if (!m_db.transaction())
        return Outcome::failed(m_db.lastError());
    bool exists = false;
    if (!DocumentRow::lock(m_db, fileId, &exists))
        return rollBack(m_db.lastError());
    DocumentRow current;
    QString error;
    if (!exists || !DocumentRow::load(m_db, fileId, &current, &error)) {
        m_db.rollback();
        // A missing row is refused with missingMessage, while a database error is reported as a
        // failure.
        return error.isEmpty() ? Outcome::refused(missingMessage()) : Outcome::failed(error);
    }
    // On a mismatch nothing is written. *changed is set and a question-icon refusal carries
    // changedMessage, which offers saving as a new version instead.
    if (!opened.matches(current)) {
        m_db.rollback();
        if (changed)
            *changed = true;
        return {Outcome::Kind::Refused, changedMessage(), Outcome::Icon::Question};
    }

    // The chunk names follow the row's current name, whatever the window still calls it.
    ContentStore store(m_db);
    // false with an empty error means the progress callback cancelled the save.
    if (!store.replaceContent(fileId, current.fileName, current.fileExtName, copy, progress, &error))
        return rollBack(error.isEmpty() ? QStringLiteral("the save was cancelled") : error);
    // Every save moves the stamp on, even two within one second: the next save over this row sees the change.
    QDateTime stamp = QDateTime::currentDateTime();
    // Milliseconds are dropped so the stored stamp is whole seconds, as Stamp compares it.
    stamp.setTime(QTime(stamp.time().hour(), stamp.time().minute(), stamp.time().second()));
    // For example, a row stamped 10:00:05 saved again at 10:00:05.400 truncates to 10:00:05, which
    // is not later, so the stamp becomes 10:00:06.
    if (current.updateTime.isValid() && seconds(stamp) <= seconds(current.updateTime))
        stamp = QDateTime::fromSecsSinceEpoch(seconds(current.updateTime) + 1);
    if (!m_db.run(QStringLiteral("UPDATE T_FileInfo SET UpdateTime=? WHERE ID=?"), {stamp, fileId}))
        return rollBack(m_db.lastError());
    if (!m_db.commit())
        return Outcome::failed(m_db.lastError());

    // The read-back comes after the commit, so its failure does not undo the save; an empty error
    // means the row has gone since.
    if (saved && !DocumentRow::load(m_db, fileId, saved, &error))
        return Outcome::failed(error.isEmpty() ? missingMessage() : error);
    return Outcome::done();
}

Outcome DocumentSave::saveAsVersion(qint64 fileId, const QString& name, const QString& ext, const QString& copy,
                                    const Progress& progress, DocumentRow* created)
{
    // The size is taken from the copy before the transaction, and it is corrected later if the
    // stored bytes differ.
    const qint64 size = GetFileVolume(copy);
    if (!m_db.transaction())
        return Outcome::failed(m_db.lastError());
    bool exists = false;
    if (!DocumentRow::lock(m_db, fileId, &exists))
        return rollBack(m_db.lastError());
    DocumentRow open;
    QString error;
    if (!exists || !DocumentRow::load(m_db, fileId, &open, &error)) {
        m_db.rollback();
        return error.isEmpty() ? Outcome::refused(missingMessage()) : Outcome::failed(error);
    }
    // The chain as it is now: another window may have moved the default row since this one opened.
    const qint64 d = open.documentId();
    // Holding the default row serialises the numbering of concurrent saves of the same document.
    if (d != fileId && !DocumentRow::lock(m_db, d, &exists))
        return rollBack(m_db.lastError());
    // A negative number signals a database error.
    const int version = DocumentVersions::nextVersion(m_db, d);
    if (version < 0)
        return rollBack(m_db.lastError());

    // The new row keeps the opened row's folder and joins the chain through UpID d; FileKey also
    // takes the name, and FileMemo is empty.
    const qint64 id = m_db.insertReturningId(
        QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                       "UpID,IsDel,IsMB,IsMBGK,UpdateTime,IsCSBB,FileVers) VALUES(?,?,?,?,?,?,?,?,0,0,0,?,0,?)"),
        {name, ext, size, open.folderId, m_user.usercode, name, QStringLiteral(""), d, QDateTime::currentDateTime(),
         version});
    if (id < 0)
        return rollBack(m_db.lastError());
    const QString logText = QStringLiteral("添加新版本,版本号为:") + QString::number(version) +
                            QStringLiteral(" 文件名为：") + name + QLatin1Char('.') + ext;
    // The log line is filed under the document d, not under the new row.
    if (!OperationLog::addFileLog(m_db, d, m_user.usercode, logText))
        return rollBack(m_db.lastError());

    ContentStore store(m_db);
    qint64 stored = 0;
    if (!store.storeFile(id, name, ext, copy, progress, &error, nullptr, &stored))
        return rollBack(error.isEmpty() ? QStringLiteral("the save was cancelled") : error);
    // The file changed while it was read: the row states what was stored.
    if (stored != size && !m_db.run(QStringLiteral("UPDATE T_FileInfo SET FileSize=? WHERE ID=?"), {stored, id}))
        return rollBack(m_db.lastError());
    if (!m_db.commit())
        return Outcome::failed(m_db.lastError());

    // The new row is read back after the commit; a failure here leaves the stored version in
    // place.
    if (created && !DocumentRow::load(m_db, id, created, &error))
        return Outcome::failed(error.isEmpty() ? missingMessage() : error);
    return Outcome::done();
}
