#include "collab/MessagePoll.h"

#include "data/Db.h"

#include <QSqlQuery>

namespace MessagePoll {

QString columns()
{
    return QStringLiteral("ID,UserCode,App_ID,Is_View,Is_Show,Is_Run,Run_Time,MessageInfo,MessageType,MessagePath,"
                          "MessagePathUrl,AddTime,View_Time,FileID");
}

MessageRow readRow(const QSqlQuery& q)
{
    MessageRow row;
    row.id = q.value(0).toLongLong();
    row.userCode = q.value(1).toString();
    row.appId = q.value(2).toString();
    row.isView = q.value(3).toInt() == 1;
    row.isShow = q.value(4).toInt() == 1;
    row.isRun = q.value(5).toInt();
    row.runTime = Dialect::toDateTime(q.value(6));
    row.info = q.value(7).toString();
    row.type = q.value(8).toInt();
    row.path = q.value(9).toString();
    row.url = q.value(10).toString();
    row.addTime = Dialect::toDateTime(q.value(11));
    row.viewTime = Dialect::toDateTime(q.value(12));
    row.fileId = q.value(13).toLongLong();
    return row;
}

bool fetch(Db& db, const QString& usercode, const QDateTime& now, QList<MessageRow>* due, int* waiting, QString* error)
{
    due->clear();
    if (waiting)
        *waiting = 0;
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + columns() +
                              QStringLiteral(" FROM T_MessageBox WHERE UserCode=? AND Is_View=0 AND Is_Show=0 "
                                             "ORDER BY ID"),
                          {usercode});
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    int count = 0;
    qint64 lastId = 0;
    while (q.next()) {
        const MessageRow row = readRow(q);
        ++count;
        lastId = row.id;
        if (row.isDueAt(now))
            due->append(row);
    }
    q.finish();
    if (waiting)
        *waiting = count;
    if (count == 0)
        return true;
    // Every waiting message, due or not, carries the time of the last poll that saw it. The rows read are the
    // waiting ones up to the last id read (keys only grow), so one statement of fixed size covers them all.
    if (!db.run(QStringLiteral("UPDATE T_MessageBox SET AddTime=? WHERE UserCode=? AND Is_View=0 AND Is_Show=0 "
                               "AND ID<=?"),
                {now, usercode, lastId})) {
        due->clear();
        if (error)
            *error = db.lastError();
        return false;
    }
    for (MessageRow& row : *due)
        row.addTime = now;
    return true;
}

bool markShown(Db& db, const QString& usercode, const QList<MessageRow>& shown, const QDateTime& now, QString* error)
{
    QList<qint64> viewedAtOnce, others;
    for (const MessageRow& row : shown)
        (row.type == 0 ? viewedAtOnce : others) << row.id;
    if (!others.isEmpty() && !db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=1 WHERE UserCode=? AND ID IN(") +
                                         IdList(others).sql() + QLatin1Char(')'),
                                     {usercode})) {
        if (error)
            *error = db.lastError();
        return false;
    }
    if (!viewedAtOnce.isEmpty() &&
        !db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=1,Is_View=1,View_Time=? WHERE UserCode=? AND ID IN(") +
                    IdList(viewedAtOnce).sql() + QLatin1Char(')'),
                {now, usercode})) {
        if (error)
            *error = db.lastError();
        return false;
    }
    return true;
}

} // namespace MessagePoll
