/*
 * Copies the selected documents into one of the user's own folders inside a single transaction,
 * and copy runs the whole attempt through ConflictRetry::run. copyOnce parses the ids, opens the
 * transaction via PersonalFolders::beginWritingInto, and reads and locks every source row. It then
 * checks that the user may copy each source and that each prefixed name fits. Only after that does
 * it insert a new row per source, copy its stored chunks, log the action and commit. Any failure
 * after the transaction has begun returns through rollBack, so either all copies are stored or
 * none.
 */
#include "docstore/DocumentCopy.h"

#include "app/ConflictRetry.h"
#include "data/Db.h"
#include "data/OperationLog.h"
#include "data/RollBack.h"
#include "data/SelectionIds.h"
#include "docstore/ContentStore.h"
#include "docstore/PersonalFolders.h"
#include "docstore/WorkingPath.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSqlQuery>

namespace {

struct Source
{
    qint64 id = 0;
    qint64 upId = 0;
    QString fileName;
    QString fileExtName;
    qint64 fileSize = 0;
    qint64 folderId = 0;
    QString creator;
    QString fileKey;
    QString fileMemo;
    int isMB = 0;
    int isMBGK = 0;
    QDateTime updateTime;
};

} // namespace

QString DocumentCopy::copyingStatus()
{
    return QCoreApplication::translate("DocumentCopy", "正在复制......");
}

QString DocumentCopy::finishedStatus()
{
    return QCoreApplication::translate("DocumentCopy", "完成");
}

QString DocumentCopy::copyName(const QString& name)
{
    return QStringLiteral("复件 ") + name;
}

Outcome DocumentCopy::copy(const QString& idText, qint64 folderId, const Progress& progress)
{
    return ConflictRetry::run(m_db, [&] { return copyOnce(idText, folderId, progress); });
}

Outcome DocumentCopy::copyOnce(const QString& idText, qint64 folderId, const Progress& progress)
{
    if (folderId <= 0)
        return Outcome::refused(QCoreApplication::translate("DocumentCopy", "目标目录不能为空。"));
    IdList ids;
    Outcome stop;
    if (!ParseSelectionIds(idText, &ids, &stop))
        return stop;

    QString error;
    const RollBack rollBack(m_db);
    const Outcome begun = PersonalFolders::beginWritingInto(
        m_db, m_user.usercode, folderId,
        QCoreApplication::translate("DocumentCopy", "对不起，只能复制至你自己的文件夹。"));
    if (!begun.ok())
        return begun;

    // The sources stay as read until the copy commits: a rename meanwhile would leave chunks the copy misnames.
    QList<Source> sources;
    {
        // Selected ids that have no row are left out without a word; if none match, the
        // transaction commits with no copies and still reports success.
        QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID, UpID, FileName, FileExtName, FileSize, FileHXClass, "
                                               "Creator, FileKey, FileMemo, IsMB, IsMBGK, UpdateTime "
                                               "FROM T_FileInfo WHERE ID IN(") +
                                    ids.sql() + QStringLiteral(") ORDER BY ID") + m_db.forUpdate(),
                                {});
        if (!q.isActive())
            return rollBack.failed(m_db.lastError());
        while (q.next()) {
            Source s;
            s.id = q.value(0).toLongLong();
            s.upId = q.value(1).toLongLong();
            s.fileName = q.value(2).toString();
            s.fileExtName = q.value(3).toString();
            s.fileSize = q.value(4).toLongLong();
            s.folderId = q.value(5).toLongLong();
            s.creator = q.value(6).toString();
            s.fileKey = q.value(7).toString();
            s.fileMemo = q.value(8).toString();
            s.isMB = q.value(9).toInt();
            s.isMBGK = q.value(10).toInt();
            s.updateTime = Dialect::toDateTime(q.value(11));
            sources << s;
        }
    }

    for (const Source& s : sources) {
        // A source is allowed when the user is a manager, is its creator regardless of letter
        // case, owns its folder, or has a share on it, checked in that order.
        if (m_user.ismanager || s.creator.compare(m_user.usercode, Qt::CaseInsensitive) == 0)
            continue;
        bool owned = false;
        if (!PersonalFolders::owns(m_db, m_user.usercode, s.folderId, &owned, &error))
            return rollBack.failed(error);
        if (owned)
            continue;
        // Shares name the document (its default row).
        bool ok = false;
        const QVariant shared =
            m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_FileShare WHERE FileID=? AND UserCode=?"),
                        {s.upId == 0 ? s.id : s.upId, m_user.usercode}, &ok);
        if (!ok)
            return rollBack.failed(m_db.lastError());
        if (shared.toLongLong() == 0)
            return rollBack.refused(QCoreApplication::translate("DocumentCopy", "对不起，你没有复制此文档的权限：") +
                                    s.fileName + QLatin1Char('.') + s.fileExtName);
    }

    // Every copy's name is checked before the first is stored: the prefix may take a name past the limit.
    for (const Source& s : sources) {
        // copyName adds a prefix: "report" becomes "复件 report", which can push a name that fit
        // before past the limit.
        if (!WorkingPath::documentNameFits(copyName(s.fileName), s.fileExtName))
            return rollBack.refused(WorkingPath::copyNameTooLongText(s.fileName + QLatin1Char('.') + s.fileExtName));
    }

    ContentStore store(m_db);
    int done = 0;
    for (const Source& s : sources) {
        // Progress is reported before each copy with the count done so far: three sources give
        // (0,3), (1,3) and (2,3), with no call after the last.
        if (progress)
            progress(done, sources.size());
        // A copy is a document of its own: the default and initial row of a new chain (its own UpID 0 and
        // IsCSBB 1), unlocked, keeping the source's template flags and update time.
        const QString name = copyName(s.fileName);
        const qint64 copyId = m_db.insertReturningId(
            QStringLiteral("INSERT INTO T_FileInfo(FileName,FileExtName,FileSize,FileHXClass,Creator,FileKey,FileMemo,"
                           "UpID,IsDel,IsMB,IsMBGK,UpdateTime,IsCSBB,FileVers) VALUES(?,?,?,?,?,?,?,0,0,?,?,?,1,1)"),
            {name, s.fileExtName, s.fileSize, folderId, m_user.usercode, s.fileKey, s.fileMemo, s.isMB, s.isMBGK,
             s.updateTime});
        // A negative id means the insert failed.
        if (copyId < 0)
            return rollBack.failed(m_db.lastError());
        // The chunks are located by the source's id and name and stored under the new id and
        // prefixed name.
        if (!store.copyChunks(s.id, s.fileName, copyId, name, s.fileExtName, &error))
            return rollBack.failed(error);
        if (!OperationLog::AddLog(m_db, m_user.usercode,
                                  QLatin1Char('[') + m_user.usercode + QStringLiteral("]复制文档:") + s.fileName +
                                      QLatin1Char('.') + s.fileExtName))
            return rollBack.failed(m_db.lastError());
        ++done;
    }
    if (!m_db.commit())
        return rollBack.failed(m_db.lastError());
    return Outcome::done(QCoreApplication::translate("DocumentCopy", "复制成功。"), Outcome::Icon::Plain);
}
