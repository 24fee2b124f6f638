#include "data/FolderTable.h"

#include "data/Db.h"

#include <QSet>
#include <QSqlQuery>
#include <algorithm>

namespace {

QString sortColumn(int kind)
{
    return kind == 3 ? QStringLiteral("px") : QStringLiteral("Sort");
}

QString columns(int kind)
{
    return QStringLiteral("t.ID, t.UpID, t.MC, t.") + sortColumn(kind);
}

} // namespace

QString FolderTable::tableName(int kind)
{
    switch (kind) {
    case 1:
        return QStringLiteral("T_Hx_Class");
    case 2:
        return QStringLiteral("T_Zx_Class");
    case 3:
        return QStringLiteral("T_Dept");
    default:
        return QString();
    }
}

bool FolderTable::loadRows(Db& db, int kind, const QString& sql, const QVariantList& params, QString* error)
{
    m_kind = kind;
    m_rows.clear();
    m_index.clear();
    m_children.clear();
    QSqlQuery q = db.exec(sql, params);
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        FolderRow r;
        r.id = q.value(0).toLongLong();
        r.upId = q.value(1).toLongLong();
        r.mc = q.value(2).toString();
        r.sort = q.value(3).toInt();
        m_index.insert(r.id, m_rows.size());
        m_rows << r;
    }
    for (const FolderRow& r : std::as_const(m_rows))
        m_children[r.upId] << r.id;
    return true;
}

bool FolderTable::loadAll(Db& db, int kind, QString* error)
{
    const QString table = tableName(kind);
    if (table.isEmpty()) {
        if (error)
            *error = QStringLiteral("unknown folder tree kind %1").arg(kind);
        return false;
    }
    return loadRows(db, kind, QStringLiteral("SELECT %1 FROM %2 t ORDER BY t.ID").arg(columns(kind), table), {}, error);
}

bool FolderTable::loadAncestors(Db& db, int kind, qint64 id, QString* error)
{
    const QString table = tableName(kind);
    if (table.isEmpty()) {
        if (error)
            *error = QStringLiteral("unknown folder tree kind %1").arg(kind);
        return false;
    }
    // One statement however deep the folder lies; UNION drops rows already found, so a loop in UpID ends it.
    const QString sql = QStringLiteral("WITH RECURSIVE up(ID, UpID, MC, S) AS (SELECT %1 FROM %2 t WHERE t.ID = ?"
                                       " UNION SELECT %1 FROM %2 t JOIN up u ON t.ID = u.UpID)"
                                       " SELECT ID, UpID, MC, S FROM up ORDER BY ID")
                            .arg(columns(kind), table);
    return loadRows(db, kind, sql, {id}, error);
}

const FolderRow* FolderTable::row(qint64 id) const
{
    const auto it = m_index.constFind(id);
    return it == m_index.constEnd() ? nullptr : &m_rows.at(*it);
}

QList<qint64> FolderTable::children(qint64 parent, bool bySort) const
{
    QList<qint64> result = m_children.value(parent);
    // A row naming itself as parent is not its own child.
    result.removeAll(parent);
    if (bySort) {
        std::stable_sort(result.begin(), result.end(),
                         [this](qint64 a, qint64 b) { return row(a)->sort > row(b)->sort; });
    }
    return result;
}

QList<qint64> FolderTable::descendants(qint64 id) const
{
    QList<qint64> result;
    QSet<qint64> seen{id};
    // Explicit stack of child lists keeps deep trees off the call stack.
    struct Level
    {
        QList<qint64> ids;
        int next = 0;
    };
    QList<Level> stack{Level{children(id), 0}};
    while (!stack.isEmpty()) {
        Level& top = stack.last();
        if (top.next >= top.ids.size()) {
            stack.removeLast();
            continue;
        }
        const qint64 child = top.ids.at(top.next++);
        if (seen.contains(child))
            continue;
        seen.insert(child);
        result << child;
        stack << Level{children(child), 0};
    }
    return result;
}

QList<qint64> FolderTable::chain(qint64 id) const
{
    QList<qint64> result;
    QSet<qint64> seen;
    for (const FolderRow* r = row(id); r && !seen.contains(r->id); r = row(r->upId)) {
        seen.insert(r->id);
        result.prepend(r->id);
    }
    return result;
}

QList<qint64> FolderTable::ids() const
{
    QList<qint64> result;
    result.reserve(m_rows.size());
    for (const FolderRow& r : m_rows)
        result << r.id;
    return result;
}
