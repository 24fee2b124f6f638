#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>

class Db;

// One folder or department row, as the tree routines need it.
struct FolderRow
{
    qint64 id = 0;
    qint64 upId = 0;
    QString mc;
    int sort = 0; // Sort of a folder, px of a department
};

// The rows of one folder or department table held in memory, so that a whole tree costs one or two queries
// instead of one per node. Walks are cycle-safe: a row met again on the same walk is not followed.
class FolderTable
{
public:
    // "T_Hx_Class" for kind 1, "T_Zx_Class" for 2, "T_Dept" for 3, empty for anything else.
    static QString tableName(int kind);

    // Every row of the table. One plain read of the whole table costs less than walking a subtree level by level
    // in SQL (a recursive query over 5,000 folders took ten times as long on both databases).
    bool loadAll(Db& db, int kind, QString* error = nullptr);
    // The row and its ancestors up to the top.
    bool loadAncestors(Db& db, int kind, qint64 id, QString* error = nullptr);

    int kind() const { return m_kind; }
    bool contains(qint64 id) const { return m_index.contains(id); }
    const FolderRow* row(qint64 id) const;
    // Ids of the rows whose UpID is parent, in id order (the database's insertion order) or, with bySort, larger
    // sort values first and ties in id order.
    QList<qint64> children(qint64 parent, bool bySort = false) const;
    // All ids below the row, depth first, each level in id order; the row itself is not included.
    QList<qint64> descendants(qint64 id) const;
    // The ids from the top of the row's tree down to the row itself; empty when the row is missing.
    QList<qint64> chain(qint64 id) const;
    // Ids of all rows in id order.
    QList<qint64> ids() const;

private:
    bool loadRows(Db& db, int kind, const QString& sql, const QVariantList& params, QString* error);

    int m_kind = 0;
    QList<FolderRow> m_rows; // id order
    QHash<qint64, int> m_index;
    QHash<qint64, QList<qint64>> m_children; // id order
};
