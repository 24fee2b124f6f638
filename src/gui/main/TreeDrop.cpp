/*
 * Handles drag and drop through an event filter on a tree's viewport. Each drag is classified once
 * on entry, and the node under the cursor is highlighted while it moves. On the drop, the needed
 * data is copied and handed to DroppedOnFolder from a zero-delay timer. When that changes
 * something, the callback given to attach is called. The filter is a child of the tree and lives
 * as long as the tree does.
 */
#include "gui/main/TreeDrop.h"

#include "data/FolderTrees.h"
#include "docstore/DocumentDrop.h"
#include "gui/docstore/DroppedOnFolder.h"
#include "gui/folders/TreeNodeItems.h"

#include <QDropEvent>
#include <QMimeData>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>
#include <memory>

TreeDrop* TreeDrop::attach(QTreeWidget* tree, std::function<void()> changed)
{
    // The new object is owned by the tree, so callers need not keep the pointer.
    return new TreeDrop(tree, std::move(changed));
}

TreeDrop::TreeDrop(QTreeWidget* tree, std::function<void()> changed)
    : QObject(tree), m_tree(tree), m_changed(std::move(changed))
{
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    // Drag events are delivered to the viewport, not to the tree widget itself, so the filter sits
    // there.
    m_tree->viewport()->installEventFilter(this);
}

void TreeDrop::markTarget(const QString& key)
{
    if (key == m_marked)
        return;
    // The old node is found again by key, since the tree may have been refilled after it was
    // marked. A node that is no longer present is skipped.
    QTreeWidgetItem* old = m_marked.isEmpty() ? nullptr : TreeNodeItems::find(m_tree, m_marked);
    if (old)
        old->setBackground(0, QBrush());
    m_marked = key;
    if (QTreeWidgetItem* item = key.isEmpty() ? nullptr : TreeNodeItems::find(m_tree, key))
        item->setBackground(0, m_tree->palette().brush(QPalette::Highlight).color().lighter(160));
}

bool TreeDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != m_tree->viewport())
        return QObject::eventFilter(watched, event);
    if (type == QEvent::DragLeave) {
        // The mark is cleared, but the event still goes on to the view.
        markTarget(QString());
        return false;
    }
    if (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop)
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    // Read once per drag: a desktop's data is fetched from the other program at every look.
    if (type == QEvent::DragEnter)
        m_kind = DroppedOnFolder::kindOf(drop->mimeData());
    const DroppedOnFolder::Kind kind = m_kind;
    if (kind == DroppedOnFolder::Kind::None) {
        markTarget(QString());
        // Ignored and consumed, so the view does not run its own drag handling for data this
        // filter cannot use.
        drop->ignore();
        return true;
    }
    // Every node takes the drop, so that one that cannot hold it says why.
    const bool copy = kind == DroppedOnFolder::Kind::Files || (drop->modifiers() & Qt::ControlModifier);
    // Desktop files are always copied. Dragged documents are moved unless Ctrl is held at this
    // event.
    drop->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    drop->accept();
    QTreeWidgetItem* item = m_tree->itemAt(drop->position().toPoint());
    if (type != QEvent::Drop) {
        // Marking follows the cursor at each enter and move; markTarget returns early while the
        // node stays the same.
        markTarget(TreeNodeItems::key(item));
        return true;
    }
    markTarget(QString());

    // A negative id is raised to 0 before it reaches the import or the move.
    const qint64 folder = qMax<qint64>(0, FolderTrees::NodeKeyId(TreeNodeItems::key(item)));
    // The drop's data goes with the drag: what is needed is copied now. The file URLs of dragged documents are
    // not asked for: that would write them out as files.
    auto data = std::make_shared<QMimeData>();
    if (kind == DroppedOnFolder::Kind::Files)
        data->setUrls(drop->mimeData()->urls());
    else
        data->setData(DocumentDrop::documentsFormat(), drop->mimeData()->data(DocumentDrop::documentsFormat()));
    QPointer<QTreeWidget> tree = m_tree;
    // The lambda holds tree through a QPointer and uses this as the timer's context. So a tree or
    // filter destroyed before the timer fires cancels the work.
    QTimer::singleShot(0, this, [this, tree, data, folder, kind, copy] {
        if (!tree)
            return;
        QWidget* parent = tree->window();
        const bool changed = kind == DroppedOnFolder::Kind::Files
                                 ? DroppedOnFolder::importFiles(parent, data->urls(), folder)
                                 : DroppedOnFolder::moveDocuments(parent, data.get(), folder, copy);
        if (changed && m_changed)
            m_changed();
    });
    return true;
}
