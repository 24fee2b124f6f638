/*
 * Serves the message centre's listing and its changes for one user. Every statement is built
 * through where(), which always puts the user code first and adds an escaped literal search when
 * the text is not blank. viewCondition() decides which flag states count as having reached the
 * user, and load(), markViewed() and markAllRead() share it. The static texts feed the window's
 * questions and status line.
 */
#include "collab/MessageCentre.h"

#include "collab/MessagePoll.h"
#include "collab/MessageRow.h"
#include "data/Db.h"
#include "data/PagedQuery.h"
#include "data/TextRoutines.h"

#include <QCoreApplication>
#include <QSqlQuery>

QString MessageCentre::Row::typeText() const
{
    return timed ? QCoreApplication::translate("MessageCentre", "定时提醒")
                 : QCoreApplication::translate("MessageCentre", "即时提醒");
}

QString MessageCentre::Row::viewTimeText() const
{
    return viewed ? DateTimeText(viewTime) : QCoreApplication::translate("MessageCentre", "未查看");
}

QString MessageCentre::Page::statusText() const
{
    return QCoreApplication::translate("MessageCentre", "当前第%1/%2页，共有%3条记录。")
        .arg(page)
        .arg(pageCount)
        .arg(recordCount);
}

QString MessageCentre::deleteQuestion()
{
    return QCoreApplication::translate("MessageCentre", "确定删除选中的消息吗？");
}

// Blank or whitespace-only search asks to clear everything; otherwise the count fills the plural
// form.
QString MessageCentre::clearQuestion(const QString& search, qint64 count)
{
    if (search.trimmed().isEmpty())
        return QCoreApplication::translate("MessageCentre", "确定清空消息记录吗？");
    return QCoreApplication::translate("MessageCentre", "确定清空查找到的已查看消息（共%n条）吗？", nullptr,
                                       int(count));
}

QString MessageCentre::jumpQuestion()
{
    return QCoreApplication::translate("MessageCentre", "请输入您要跳转到的页数");
}

QString MessageCentre::markedReadText(int count)
{
    // Zero or a negative count gets the "none" text rather than a plural form.
    if (count <= 0)
        return QCoreApplication::translate("MessageCentre", "没有未读消息。");
    return QCoreApplication::translate("MessageCentre", "已将%n条消息标为已读。", nullptr, count);
}

QString MessageCentre::loadingStatus()
{
    return QCoreApplication::translate("MessageCentre", "正在加载,请稍候...");
}

QString MessageCentre::finishedStatus()
{
    return QCoreApplication::translate("MessageCentre", "完成");
}

QString MessageCentre::viewCondition(View view)
{
    // A claimed message (queued behind a desk's popups) is not on the screen yet, but it has reached the user: the
    // summary popup counts it, and the unread view is where that popup leads.
    const QString reached = QStringLiteral("Is_Show IN (1,%1)").arg(MessagePoll::kClaimed);
    return view == View::Unread ? QStringLiteral("Is_View=0 AND ") + reached : reached;
}

// Replaces values rather than appending to them, so the bound values always begin with the user
// code, matching the first placeholder.
QString MessageCentre::where(const QString& condition, const QString& search, QVariantList* values) const
{
    QString text = QStringLiteral("UserCode=? AND ") + condition;
    *values = {m_usercode};
    const QString trimmed = search.trimmed();
    if (!trimmed.isEmpty()) {
        text += QStringLiteral(" AND MessageInfo") + m_db.dialect().likeOperator();
        *values << ContainsPattern(EscapeLikeText(trimmed));
    }
    return text;
}

bool MessageCentre::load(int page, const QString& search, Page* out, QString* error, View view)
{
    *out = Page();
    QVariantList values;
    const QString condition = where(viewCondition(view), search, &values);
    PagedQuery query(m_db, QStringLiteral("ID,Is_Run,MessageInfo,AddTime,View_Time,Is_View"),
                     QStringLiteral("T_MessageBox"), condition, values, QStringLiteral("ID DESC"), kPageSize);
    // A page of 0 or below is asked for as page 1; the query itself brings a page past the end
    // back to the last one.
    if (!query.load(qMax(1, page))) {
        if (error)
            *error = query.lastError();
        return false;
    }
    out->page = query.currentPage();
    out->pageCount = query.pageCount();
    out->recordCount = query.recordCount();
    QSqlQuery& rows = query.rows();
    while (rows.next()) {
        MessageRow message;
        message.info = rows.value(2).toString();
        // The fields follow the SELECT column order: 0 ID, 1 Is_Run, 2 MessageInfo, 3 AddTime, 4
        // View_Time, 5 Is_View. Only the text is set on the MessageRow, to get its summary.
        out->rows.append({rows.value(0).toLongLong(), rows.value(1).toInt() == 1, message.summary(),
                          Dialect::toDateTime(rows.value(3)), Dialect::toDateTime(rows.value(4)),
                          rows.value(5).toInt() == 1});
    }
    return true;
}

bool MessageCentre::deleteMessages(const QString& idText, QString* error)
{
    IdList ids;
    // Text that does not parse fails without touching the database.
    if (!IdList::parse(idText, &ids)) {
        if (error)
            *error = QStringLiteral("not a list of message ids: %1").arg(idText);
        return false;
    }
    // An empty list is success, and no statement runs.
    if (ids.isEmpty())
        return true;
    // The id list is put into the SQL text; the user code stays a bound value, so ids of other
    // users' messages delete nothing.
    if (!m_db.run(QStringLiteral("DELETE FROM T_MessageBox WHERE UserCode=? AND ID IN(") + ids.sql() + QLatin1Char(')'),
                  {m_usercode})) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    return true;
}

bool MessageCentre::markViewed(qint64 id, QString* error)
{
    // Shown as well: a claimed message read here must not wait for its popup any more.
    if (!m_db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=1,Is_View=1,View_Time=? WHERE UserCode=? AND ID=? "
                                 "AND ") +
                      viewCondition(View::Unread),
                  {QDateTime::currentDateTime(), m_usercode, id})) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    return true;
}

bool MessageCentre::markAllRead(const QString& search, QList<qint64>* ids, QString* error)
{
    if (ids)
        ids->clear();
    // rollback is false only before the transaction has begun.
    const auto fail = [&](bool rollback) {
        if (error)
            *error = m_db.lastError();
        if (rollback)
            m_db.rollback();
        return false;
    };
    // The rows are read under lock and written by id, so exactly what the unread view lists at this moment is
    // marked; a message a desk is claiming meanwhile is not among them and pops up as usual. A poll skips the
    // rows locked here (MessagePoll) rather than waiting.
    if (!m_db.writeTransaction())
        return fail(false);
    QVariantList values;
    const QString condition = where(viewCondition(View::Unread), search, &values);
    // The ORDER BY takes the row locks in ascending id order.
    QSqlQuery q = m_db.exec(QStringLiteral("SELECT ID FROM T_MessageBox WHERE ") + condition +
                                QStringLiteral(" ORDER BY ID") + m_db.forUpdate(),
                            values);
    if (!q.isActive())
        return fail(true);
    QList<qint64> marked;
    while (q.next())
        marked << q.value(0).toLongLong();
    // With no unread rows the update is skipped, but the transaction still commits.
    if (!marked.isEmpty() &&
        !m_db.run(
            QStringLiteral("UPDATE T_MessageBox SET Is_Show=1,Is_View=1,View_Time=? WHERE UserCode=? AND ID IN(") +
                IdList(marked).sql() + QLatin1Char(')'),
            {QDateTime::currentDateTime(), m_usercode}))
        return fail(true);
    if (!m_db.commit())
        return fail(true);
    // ids is filled only after a successful commit; on any failure it stays empty.
    if (ids)
        *ids = marked;
    return true;
}

bool MessageCentre::clear(const QString& search, QString* error)
{
    QVariantList values;
    // Only messages both shown and viewed are deleted, so claimed and unviewed ones survive.
    const QString condition = where(QStringLiteral("Is_Show=1 AND Is_View=1"), search, &values);
    if (!m_db.run(QStringLiteral("DELETE FROM T_MessageBox WHERE ") + condition, values)) {
        if (error)
            *error = m_db.lastError();
        return false;
    }
    return true;
}

qint64 MessageCentre::clearCount(const QString& search, QString* error)
{
    QVariantList values;
    const QString condition = where(QStringLiteral("Is_Show=1 AND Is_View=1"), search, &values);
    bool ok = false;
    // Uses the same condition as clear(), so the count matches what clear() would delete.
    const QVariant count =
        m_db.scalar(QStringLiteral("SELECT COUNT(*) FROM T_MessageBox WHERE ") + condition, values, &ok);
    if (!ok) {
        if (error)
            *error = m_db.lastError();
        return -1;
    }
    return count.toLongLong();
}

bool MessageCentre::jumpPage(const QString& answer, int* page)
{
    bool ok = false;
    // Trimmed first, so " 3 " gives 3; an empty or non-numeric answer fails.
    const int n = answer.trimmed().toInt(&ok);
    if (!ok)
        return false;
    *page = qMax(1, n);
    return true;
}

bool MessageCentre::AddMessage(Db& db, const QString& UserCode, int App_ID, const QString& MessageInfo, int MessageType,
                               const QString& MessagePath, const QString& MessagePathUrl, int Is_View, int Is_Show,
                               int Is_Run, const QDateTime& Run_time, const QDateTime& View_time,
                               const QDateTime& AddTime, qint64* id)
{
    const qint64 newId = db.insertReturningId(
        QStringLiteral("INSERT INTO T_MessageBox(UserCode,App_ID,MessageInfo,MessageType,MessagePath,MessagePathUrl,"
                       "Is_View,Is_Show,Is_Run,Run_Time,View_Time,AddTime) VALUES(?,?,?,?,?,?,?,?,?,?,?,?)"),
        {UserCode, App_ID, MessageInfo, MessageType, MessagePath, MessagePathUrl, Is_View, Is_Show, Is_Run, Run_time,
         View_time, AddTime});
    // id is written even when the insert fails.
    if (id)
        *id = newId;
    // A non-positive id counts as failure.
    return newId > 0;
}
