/*
 * Reads the tree's rows in one query and indexes their positions by UpID, then builds nodes
 * recursively starting from UpID 0. Siblings keep the query's order.
 */
#include "data/ParentTree.h"

#include "data/Db.h"

#include <QSet>
#include <QSqlQuery>

bool ParentTree::read(Db& db, const QString& sql, QString* error)
{
    m_rows.clear();
    m_children.clear();
    QSqlQuery q = db.exec(sql);
    if (!q.isActive()) {
        if (error)
            *error = db.lastError();
        return false;
    }
    while (q.next()) {
        m_rows.append({q.value(0).toLongLong(), q.value(1).toLongLong(), q.value(2).toString()});
        // Each parent id maps to the indices of its children in m_rows, in read order.
        m_children[m_rows.last().up].append(int(m_rows.size()) - 1);
    }
    return true;
}

void ParentTree::build(TreeNode* root, const Fill& fill) const
{
    QSet<qint64> seen;
    std::function<void(TreeNode*, qint64, int)> add = [&](TreeNode* parent, qint64 up, int depth) {
        for (int i : m_children.value(up)) {
            const Row& r = m_rows.at(i);
            // The seen set keeps a row from being added twice, which also stops an UpID loop from
            // recursing forever.
            if (seen.contains(r.id))
                continue;
            seen.insert(r.id);
            TreeNode n;
            n.key = QString::number(r.id) + QStringLiteral("Child");
            fill(n, r, depth);
            // The subtree is filled before the node is appended, because append stores a copy of
            // the node.
            add(&n, r.id, depth + 1);
            parent->children.append(n);
        }
    };
    // Rows whose UpID chain never reaches 0 do not appear in the tree.
    add(root, 0, 0);
}
