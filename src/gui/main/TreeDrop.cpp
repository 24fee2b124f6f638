#include "gui/main/TreeDrop.h"

#include "data/FolderTrees.h"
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
    return new TreeDrop(tree, std::move(changed));
}

TreeDrop::TreeDrop(QTreeWidget* tree, std::function<void()> changed)
    : QObject(tree), m_tree(tree), m_changed(std::move(changed))
{
    m_tree->setAcceptDrops(true);
    m_tree->viewport()->setAcceptDrops(true);
    m_tree->viewport()->installEventFilter(this);
}

bool TreeDrop::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != m_tree->viewport() ||
        (type != QEvent::DragEnter && type != QEvent::DragMove && type != QEvent::Drop))
        return QObject::eventFilter(watched, event);
    auto* drop = static_cast<QDropEvent*>(event);
    const DroppedOnFolder::Kind kind = DroppedOnFolder::kindOf(drop->mimeData());
    if (kind == DroppedOnFolder::Kind::None) {
        drop->ignore();
        return true;
    }
    // Every node takes the drop, so that one that cannot hold it says why.
    const bool copy = kind == DroppedOnFolder::Kind::Files || (drop->modifiers() & Qt::ControlModifier);
    drop->setDropAction(copy ? Qt::CopyAction : Qt::MoveAction);
    drop->accept();
    if (type != QEvent::Drop)
        return true;

    QTreeWidgetItem* item = m_tree->itemAt(drop->position().toPoint());
    const qint64 folder = qMax<qint64>(0, FolderTrees::NodeKeyId(TreeNodeItems::key(item)));
    // The drop's data goes with the drag: what is needed is copied now.
    auto data = std::make_shared<QMimeData>();
    for (const QString& format : drop->mimeData()->formats()) {
        if (format == QLatin1String("text/uri-list") && kind == DroppedOnFolder::Kind::Documents)
            continue; // asking for it would write the dragged documents out as files
        data->setData(format, drop->mimeData()->data(format));
    }
    QPointer<QTreeWidget> tree = m_tree;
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
