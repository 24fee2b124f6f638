#pragma once

#include "gui/docstore/DroppedOnFolder.h"

#include <QObject>
#include <QString>
#include <functional>

class QTreeWidget;

// Drops on the personal tree: files and directories from the desktop are imported into the folder under the
// cursor, documents dragged out of a list are moved there (copied with Ctrl). The root and the special nodes are
// no folder: a drop there is refused with the command's own text. The work runs once the drop has returned, so
// that its windows and messages do not open inside the desktop's drag.
class TreeDrop : public QObject
{
    Q_OBJECT

public:
    // changed: called after a drop stored, moved or copied something (lists showing the folders reload).
    static TreeDrop* attach(QTreeWidget* tree, std::function<void()> changed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TreeDrop(QTreeWidget* tree, std::function<void()> changed);
    // Marks the node a drop would go to (none: key empty), as the view's own drag would.
    void markTarget(const QString& key);

    QTreeWidget* m_tree;
    std::function<void()> m_changed;
    QString m_marked;
    DroppedOnFolder::Kind m_kind = DroppedOnFolder::Kind::None;
};
