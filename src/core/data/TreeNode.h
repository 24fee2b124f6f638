#pragma once

#include <QList>
#include <QString>

// One node of a tree built by the loaders, ready for a tree widget: key, text, the positions of its two
// pictures in the tree's image list (normal and selected) and its children in display order.
struct TreeNode
{
    QString key;
    QString text;
    int image = 0;
    int selectedImage = 0;
    bool checked = false;
    bool expanded = false;
    QList<TreeNode> children;

    // The node with this key in the subtree, or nullptr.
    const TreeNode* find(const QString& key) const
    {
        if (this->key == key)
            return this;
        for (const TreeNode& c : children) {
            if (const TreeNode* n = c.find(key))
                return n;
        }
        return nullptr;
    }
    // Every key of the subtree, depth first (the order in which a tree widget walks its nodes).
    QStringList keys() const
    {
        QStringList result{key};
        for (const TreeNode& c : children)
            result << c.keys();
        return result;
    }
};
