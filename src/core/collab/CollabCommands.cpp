/*
 * Writes the share, reminder and placement rows for a list of document ids. Each command wraps its
 * work in committed(), which opens a transaction, runs a lambda, and then commits or rolls back,
 * so the whole command lands or none of it. share and place first lock the matching T_FileInfo
 * rows through existingDocuments, so concurrent writers of the same document serialise. Every
 * message row goes through kInsertMessage, and each written row is paired with an access-log line
 * inside the same transaction.
 */
#include "collab/CollabCommands.h"

#include "collab/NotificationTexts.h"
#include "data/Db.h"
#include "data/FolderTrees.h"
#include "data/OperationLog.h"

#include <QCoreApplication>
#include <QSet>
#include <QSqlQuery>

namespace {

// MessageType values written for share notifications and for reminders.
constexpr int kShareNotification = 1;
constexpr int kReminder = 3;

QString notIds(const QString& text)
{
    return QStringLiteral("not a list of document ids: %1").arg(text);
}

// The columns every message written here fills, App_ID 0 and both flags clear.
const QString kInsertMessage = QStringLiteral(
    "INSERT INTO T_MessageBox(UserCode,App_ID,Is_View,Is_Show,Is_Run,Run_Time,MessageInfo,MessageType,MessagePath,"
    "MessagePathUrl,AddTime,View_Time,FileID) VALUES(?,0,0,0,?,?,?,?,'','',?,?,?)");

} // namespace

QString CollabCommands::shareLogText(const QString& recipient, bool writable)
{
    return QStringLiteral("新增文档共享，共享给：") + recipient + QStringLiteral(",权限为：") +
           (writable ? QStringLiteral("可写") : QStringLiteral("只读"));
}

QString CollabCommands::reminderLogText(const QString& dueText)
{
    return QStringLiteral("设置文档提醒，文档提醒时间为：") + dueText;
}

QString CollabCommands::placementLogText(const QString& folderPath)
{
    return QStringLiteral("文档加入公共文件夹：") + folderPath;
}

// When the work fails, lastError is read before the rollback, so it reports the failing statement.
template <typename Work> bool CollabCommands::inTransaction(Work work, QString* error)
{
    if (!m_db.transaction()) {
        *error = m_db.lastError();
        return false;
    }
    if (!work()) {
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

// The same error string is handed to the work and to inTransaction; after a failed work it ends up
// holding the connection's last error.
template <typename Work> Outcome CollabCommands::committed(const Outcome& done, Work work)
{
    QString error;
    if (!inTransaction([&] { return work(&error); }, &error))
        return Outcome::failed(error);
    return done;
}

bool CollabCommands::existingDocuments(const IdList& ids, QList<qint64>* found, QString* error)
{
    found->clear();
    // An empty list needs no query and yields an empty result.
    if (ids.isEmpty())
        return true;
    // The rows stay locked until the transaction ends: two clients sharing or placing the same document take
    // turns, or both could delete the (absent) row and both insert theirs, leaving it twice.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID FROM T_FileInfo WHERE ID IN(") + ids.sql() +
                            QStringLiteral(") ORDER BY ID") + m_db.forUpdate());
    if (!q.isActive()) {
        *error = m_db.lastError();
        return false;
    }
    // Each id is removed from the set at its first match only, so "12,12,15" gives [12,15], and an
    // id missing from the table never appears.
    QSet<qint64> present;
    while (q.next())
        present.insert(q.value(0).toLongLong());
    for (qint64 id : ids.ids()) {
        if (present.remove(id))
            found->append(id);
    }
    return true;
}

Outcome CollabCommands::share(const QString& idText, const QList<ShareTarget>& targets, bool notify,
                              const ComposeState& compose)
{
    IdList ids;
    // Unparsable id text fails before any transaction is opened.
    if (!IdList::parse(idText, &ids))
        return Outcome::failed(notIds(idText));
    const Outcome done =
        Outcome::done(QCoreApplication::translate("CollabCommands", "共享成功。"), Outcome::Icon::Plain);
    // With no targets nothing is written, yet the success message still shows.
    if (targets.isEmpty())
        return done;
    QList<qint64> documents;
    return committed(done, [&](QString* error) {
        // Read inside the transaction, so that the rows written refer to documents that still exist.
        if (!existingDocuments(ids, &documents, error))
            return false;
        // With no existing document the empty transaction commits and the command reports success.
        if (documents.isEmpty())
            return true;
        const QDateTime now = QDateTime::currentDateTime();
        for (const ShareTarget& target : targets) {
            bool found = false;
            // When scalar reports not found, the work fails and everything rolls back; a null ZH
            // skips just this target.
            const QVariant zh =
                m_db.scalar(QStringLiteral("SELECT ZH FROM T_User WHERE ID=?"), {target.userId}, &found);
            if (!found)
                return false;
            if (zh.isNull())
                continue;
            const QString code = zh.toString();
            for (qint64 d : documents) {
                // Deleting before inserting keeps a single share row per document and user, with
                // the latest rights.
                if (!m_db.run(QStringLiteral("DELETE FROM T_FileShare WHERE FileID=? AND UserCode=?"), {d, code}) ||
                    !m_db.run(QStringLiteral("INSERT INTO T_FileShare(FileID,FileZXClass,UserCode,IsReadOnly,"
                                             "AddTime) VALUES(?,0,?,?,?)"),
                              {d, code, target.writable ? 1 : 0, now}) ||
                    !OperationLog::addFileLog(m_db, d, m_user.usercode, shareLogText(code, target.writable)))
                    return false;
            }
            // One notification per user, however many documents.
            if (notify && !m_db.run(kInsertMessage, {code, int(compose.Is_Run), compose.Run_time, compose.MessageInfo,
                                                     kShareNotification, now, now, 0}))
                return false;
        }
        return true;
    });
}

Outcome CollabCommands::remind(const QString& idText, const QList<ReminderLine>& lines)
{
    IdList ids;
    if (!IdList::parse(idText, &ids))
        return Outcome::failed(notIds(idText));
    const Outcome done =
        Outcome::done(QCoreApplication::translate("CollabCommands", "提醒设置成功。"), Outcome::Icon::Plain);
    // With no lines or no ids, nothing is written.
    if (lines.isEmpty() || ids.isEmpty())
        return done;
    QList<QDateTime> dueTimes;
    // Every due text is parsed before the transaction, so one bad line fails the command with
    // nothing written. dueTimes keeps the index of lines.
    for (const ReminderLine& line : lines) {
        const QDateTime due = ComposeState::dueTime(line.dueText);
        if (!due.isValid())
            return Outcome::failed(QStringLiteral("not a reminder time: %1").arg(line.dueText));
        dueTimes << due;
    }
    struct Document
    {
        QString name;
        QString creator;
        qint64 folder = 0;
    };
    return committed(done, [&](QString*) {
        QHash<qint64, Document> rows;
        QSqlQuery q = m_db.exec(
            QStringLiteral("SELECT ID,FileName,FileExtName,Creator,FileHXClass FROM T_FileInfo WHERE ID IN(") +
            ids.sql() + QLatin1Char(')'));
        if (!q.isActive())
            return false;
        while (q.next())
            rows.insert(q.value(0).toLongLong(), {q.value(1).toString() + QLatin1Char('.') + q.value(2).toString(),
                                                  q.value(3).toString(), q.value(4).toLongLong()});
        // The select is finished so the inserts below run on the same connection without it still
        // open.
        q.finish();
        const QDateTime now = QDateTime::currentDateTime();
        // Ids listed twice or absent from rows are skipped; for "5,5,9" with no row 9, only
        // document 5 gets reminders, once per line.
        QSet<qint64> done;
        for (qint64 d : ids.ids()) {
            if (!rows.contains(d) || done.contains(d))
                continue;
            done.insert(d);
            const Document& doc = rows.value(d);
            // Account codes compare without letter case, as the database compares them.
            QString folderLine;
            // Only the user's own documents get the folder line added to the summary.
            if (doc.creator.compare(m_user.usercode, Qt::CaseInsensitive) == 0)
                folderLine = QStringLiteral("\r\n查看目录：") + FolderTrees::FolderPath(m_db, doc.folder, 1);
            for (int i = 0; i < lines.size(); ++i) {
                QString summary = lines.at(i).summary;
                // The placeholder becomes name plus extension, e.g. FileName "plan" and
                // FileExtName "doc" give "plan.doc".
                summary.replace(NotificationTexts::fileNamePlaceholder(), doc.name);
                // Arguments follow kInsertMessage's placeholders: UserCode, Is_Run (here 1),
                // Run_Time (the due time), MessageInfo, MessageType, AddTime, View_Time, FileID.
                if (!m_db.run(kInsertMessage, {m_user.usercode, 1, dueTimes.at(i), QString(summary + folderLine),
                                               kReminder, now, now, d}) ||
                    !OperationLog::addFileLog(m_db, d, m_user.usercode, reminderLogText(lines.at(i).dueText)))
                    return false;
            }
        }
        return true;
    });
}

Outcome CollabCommands::place(const QString& idText, const QList<qint64>& folderIds)
{
    IdList ids;
    if (!IdList::parse(idText, &ids))
        return Outcome::failed(notIds(idText));
    const Outcome done =
        Outcome::done(QCoreApplication::translate("CollabCommands", "执行成功。"), Outcome::Icon::Plain);
    if (folderIds.isEmpty() || ids.isEmpty())
        return done;
    return committed(done, [&](QString* error) {
        // Placing the same document at once from two clients takes turns, as sharing does.
        QList<qint64> locked;
        // Taken for its row locks; the statements below work from the id list, and INSERT…SELECT
        // keeps only ids still present in T_FileInfo.
        if (!existingDocuments(ids, &locked, error))
            return false;
        const QDateTime now = QDateTime::currentDateTime();
        QSet<qint64> done;
        for (qint64 folder : folderIds) {
            // A folder listed twice is handled once.
            if (done.contains(folder))
                continue;
            done.insert(folder);
            const QString path = FolderTrees::FolderPath(m_db, folder, 2);
            // An empty path skips the folder, and nothing is written for it.
            if (path.isEmpty())
                continue;
            // One placement per document and folder: the earlier one gives way to the fresh one.
            if (!m_db.run(QStringLiteral("DELETE FROM T_Zx_Class_File WHERE Zx_Class_ID=? AND FileID IN(") + ids.sql() +
                              QLatin1Char(')'),
                          {folder}) ||
                !m_db.run(QStringLiteral("INSERT INTO T_Zx_Class_File(FileID,Zx_Class_ID,addtime) SELECT ID,?,? "
                                         "FROM T_FileInfo WHERE ID IN(") +
                              ids.sql() + QLatin1Char(')'),
                          {folder, now}) ||
                !OperationLog::addFileLogForEach(m_db, ids, m_user.usercode, placementLogText(path)))
                return false;
        }
        return true;
    });
}
