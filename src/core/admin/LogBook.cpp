/*
 * Pages through T_Log with PagedQuery and keeps the loaded page number, the counts and the lines
 * in members for the window. Deleting and clearing re-check the log right on every call. load must
 * run before page(), pageCount(), lines() or statusText() mean anything. When a load fails, the
 * lines are emptied but the counts keep the values of the previous load.
 */
#include "admin/LogBook.h"

#include "data/Db.h"
#include "data/PagedQuery.h"
#include "data/Rights.h"
#include "data/TextRoutines.h"

#include <QCoreApplication>

bool LogBook::load(int page, QString* error)
{
    QString where;
    QVariantList values;
    if (!m_search.isEmpty()) {
        // The search text is escaped before it is wrapped, so a typed % or _ matches itself. The
        // same pattern is bound twice, once for the user column and once for the content column.
        const QString pattern = ContainsPattern(EscapeLikeText(m_search));
        where = QStringLiteral("(OprationUser LIKE ? ESCAPE '\\' OR OprationContent LIKE ? ESCAPE '\\')");
        values << pattern << pattern;
    }
    PagedQuery q(m_db, QStringLiteral("ID,OprationContent,OprationUser,AddTime"), QStringLiteral("T_Log"), where,
                 values, QStringLiteral("ID DESC"), kPageSize);
    m_lines.clear();
    // qMax turns 0 or a negative page into 1.
    if (!q.load(qMax(page, 1))) {
        if (error)
            *error = q.lastError();
        return false;
    }
    // The page is taken from PagedQuery, not from the request, because the two can differ.
    m_page = q.currentPage();
    m_pageCount = q.pageCount();
    m_recordCount = q.recordCount();
    while (q.rows().next()) {
        m_lines.append({q.rows().value(0).toLongLong(), q.rows().value(1).toString(), q.rows().value(2).toString(),
                        m_db.dialect().toDateTime(q.rows().value(3))});
    }
    return true;
}

QString LogBook::statusText() const
{
    return QCoreApplication::translate("LogBook", "当前第%1/%2页，共有%3条记录。")
        .arg(m_page)
        .arg(m_pageCount)
        .arg(m_recordCount);
}

Outcome LogBook::deleteLines(const IdList& ids)
{
    // An empty list returns before the right check, so no query runs at all.
    if (ids.isEmpty())
        return Outcome::silent();
    const Outcome allowed = Rights::RequireFunctionRight(m_db, m_account, kLogRight);
    if (!allowed.ok())
        return allowed;
    // All listed ids go in one statement. No transaction is opened and no log line is written.
    if (!m_db.run(QStringLiteral("DELETE FROM T_Log WHERE ID IN (") + ids.sql() + QLatin1Char(')')))
        return Outcome::failed(m_db.lastError());
    return Outcome::done();
}

Outcome LogBook::clear()
{
    const Outcome allowed = Rights::RequireFunctionRight(m_db, m_account, kLogRight);
    if (!allowed.ok())
        return allowed;
    if (!m_db.run(QStringLiteral("DELETE FROM T_Log")))
        return Outcome::failed(m_db.lastError());
    return Outcome::done();
}

int LogBook::jumpTarget(const QString& answer)
{
    bool ok = false;
    // Examples: " 7 " gives 7, "-3" and "0" give 1, and "abc" or "2.5" give 0.
    const int n = answer.trimmed().toInt(&ok);
    if (!ok)
        return 0;
    return n < 1 ? 1 : n;
}
