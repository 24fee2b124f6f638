#pragma once

#include "data/TreeNode.h"

#include <QHash>
#include <QList>
#include <QString>
#include <functional>

class Db;

// The rows of a table that keeps its tree as ID, UpID and Mc (departments, rights, dictionaries), read once and
// turned into TreeNodes below their parents. A loop in UpID is not followed: each row appears once.
class ParentTree
{
public:
    struct Row
    {
        qint64 id = 0;
        qint64 up = 0;
        QString mc;
    };
    // Fills a node made for row at depth (0 below the root); the key is already "<ID>Child".
    using Fill = std::function<void(TreeNode& node, const Row& row, int depth)>;

    // Reads the rows of sql, which selects ID, UpID and Mc in the order siblings are shown.
    bool read(Db& db, const QString& sql, QString* error);
    // Appends the rows below UpID 0 to root's children, recursively.
    void build(TreeNode* root, const Fill& fill) const;

private:
    QList<Row> m_rows;
    QHash<qint64, QList<int>> m_children;
};
