#include "collab/MessagePoll.h"

#include "data/Db.h"

#include <QSqlQuery>
#include <algorithm>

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

namespace {

bool failed(Db& db, QString* error)
{
    if (error)
        *error = db.lastError();
    return false;
}

// The user's messages a poll may claim (waiting, or claimed by a desk whose claim ran out) and those it renews.
struct Scan
{
    QList<MessageRow> waiting;
    QList<qint64> renewed;
};

// Rows another desk has locked are being claimed or marked shown by it: skipped, never waited for, so that no
// two desks wait on each other.
QString locking(Db& db)
{
    return db.kind() == DbKind::Postgres ? db.forUpdate() + QStringLiteral(" SKIP LOCKED") : QString();
}

bool scan(Db& db, const QString& usercode, const QDateTime& now, const QList<qint64>& held, int claimSeconds, bool lock,
          Scan* out)
{
    QSqlQuery q =
        db.exec(QStringLiteral("SELECT ") + columns() +
                    QStringLiteral(" FROM T_MessageBox WHERE UserCode=? AND Is_View=0 AND Is_Show IN (0,") +
                    QString::number(kClaimed) + QStringLiteral(") ORDER BY ID") + (lock ? locking(db) : QString()),
                {usercode});
    if (!q.isActive())
        return false;
    while (q.next()) {
        const MessageRow row = readRow(q);
        if (q.value(4).toInt() == kClaimed) {
            if (held.contains(row.id)) {
                out->renewed << row.id;
                continue;
            }
            // Another desk holds it, unless its claim ran out without the popup coming on its screen.
            if (!row.addTime.isValid() || row.addTime.addSecs(claimSeconds) > now)
                continue;
        }
        out->waiting << row;
    }
    return true;
}

} // namespace

bool fetch(Db& db, const QString& usercode, const QDateTime& now, QList<MessageRow>* due, int* waiting, QString* error,
           const QList<qint64>& held, int claimSeconds, QList<qint64>* gone)
{
    due->clear();
    if (waiting)
        *waiting = 0;
    if (gone)
        gone->clear();
    // A look without locks first: a poll that finds nothing to hand on writes nothing.
    Scan look;
    if (!scan(db, usercode, now, held, claimSeconds, false, &look))
        return failed(db, error);
    // A held message the look does not find waiting is viewed, deleted or shown elsewhere: for good.
    if (gone) {
        for (qint64 id : held) {
            const bool waitsStill =
                look.renewed.contains(id) || std::any_of(look.waiting.cbegin(), look.waiting.cend(),
                                                         [id](const MessageRow& r) { return r.id == id; });
            if (!waitsStill)
                *gone << id;
        }
    }
    if (look.waiting.isEmpty() && look.renewed.isEmpty())
        return true;

    // Read again with the rows locked, so that of two desks polling the same account only one claims a message:
    // the other one skips the rows locked or reads them claimed.
    if (!db.writeTransaction())
        return failed(db, error);
    const auto fail = [&] {
        const bool result = failed(db, error);
        db.rollback();
        return result;
    };
    Scan locked;
    if (!scan(db, usercode, now, held, claimSeconds, true, &locked))
        return fail();
    QList<MessageRow> claimed;
    QList<qint64> claimedIds = locked.renewed, seen;
    for (const MessageRow& row : std::as_const(locked.waiting)) {
        seen << row.id;
        if (row.isDueAt(now)) {
            claimed << row;
            claimedIds << row.id;
        }
    }
    // Every waiting message, due or not, carries the time of the last poll that saw it. Only the rows locked here
    // are written: a row another desk holds is never waited for.
    if (!seen.isEmpty() && !db.run(QStringLiteral("UPDATE T_MessageBox SET AddTime=? WHERE UserCode=? AND ID IN(") +
                                       IdList(seen).sql() + QLatin1Char(')'),
                                   {now, usercode}))
        return fail();
    if (!claimedIds.isEmpty() &&
        !db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=?,AddTime=? WHERE UserCode=? AND ID IN(") +
                    IdList(claimedIds).sql() + QLatin1Char(')'),
                {kClaimed, now, usercode}))
        return fail();
    if (!db.commit())
        return failed(db, error);
    for (MessageRow& row : claimed)
        row.addTime = now;
    *due = claimed;
    if (waiting)
        *waiting = int(locked.waiting.size());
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

bool release(Db& db, const QString& usercode, const QList<qint64>& ids, QString* error)
{
    if (ids.isEmpty())
        return true;
    if (!db.run(QStringLiteral("UPDATE T_MessageBox SET Is_Show=0 WHERE UserCode=? AND Is_Show=? AND ID IN(") +
                    IdList(ids).sql() + QLatin1Char(')'),
                {usercode, kClaimed}))
        return failed(db, error);
    return true;
}

} // namespace MessagePoll
