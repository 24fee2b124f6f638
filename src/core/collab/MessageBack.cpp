/*
 * Decides which detail window a message opens and records a popup click on the user's own message.
 * readMessage fetches the row with MessagePoll's column list and reader, and MsgBack uses it
 * before writing the view flags.
 */
#include "collab/MessageBack.h"

#include "collab/MessagePoll.h"
#include "data/Db.h"

#include <QDateTime>
#include <QSqlQuery>

namespace MessageBack {

Detail detailForPopup(int kind)
{
    switch (kind) {
    case 1:
    case 3:
        return Detail::Text;
    case 2:
        return Detail::Link;
    default:
        return Detail::None;
    }
}

Detail detailForCentre(int kind)
{
    // Only the centre opens kind 0 as text; from a popup kind 0 opens nothing.
    return kind == 0 ? Detail::Text : detailForPopup(kind);
}

bool readMessage(Db& db, const QString& usercode, qint64 id, MessageRow* row, QString* error)
{
    QSqlQuery q = db.exec(QStringLiteral("SELECT ") + MessagePoll::columns() +
                              QStringLiteral(" FROM T_MessageBox WHERE ID=? AND UserCode=?"),
                          {id, usercode});
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Cleared on success, so a caller can tell a missing row (false, empty error) from a failed
    // statement.
    if (error)
        error->clear();
    if (!q.next())
        return false;
    *row = MessagePoll::readRow(q);
    return true;
}

bool MsgBack(Db& db, const QString& usercode, int kind, qint64 id, MessageRow* row, Detail* detail, QString* error)
{
    Q_UNUSED(kind);
    *detail = Detail::None;
    QString readError;
    if (!readMessage(db, usercode, id, row, &readError)) {
        if (error)
            *error = readError;
        // An empty error means the row was simply not found, which counts as success with
        // Detail::None.
        return readError.isEmpty();
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Uses the stored type read from the row, not the kind passed in.
    const Detail shown = detailForPopup(row->type);
    // Kinds with no detail window only get their view time; the others are also flagged shown and
    // viewed.
    const QString sql = shown == Detail::None
                            ? QStringLiteral("UPDATE T_MessageBox SET View_Time=? WHERE ID=?")
                            : QStringLiteral("UPDATE T_MessageBox SET View_Time=?,Is_Show=1,Is_View=1 WHERE ID=?");
    if (!db.run(sql, {now, id})) {
        if (error)
            *error = db.lastError();
        return false;
    }
    // Mirrors the write into row, so the detail window shows the same values the table now holds.
    row->viewTime = now;
    if (shown != Detail::None)
        row->isShow = row->isView = true;
    *detail = shown;
    return true;
}

} // namespace MessageBack
