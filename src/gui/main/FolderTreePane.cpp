/*
 * A side pane for either the personal or the public folder tree: a toolbar above a tree, a context
 * menu and the F2/Delete keys. It does no folder work itself but emits request signals to its
 * owner, which reloads it through fill. The Kind chooses the object names, the new-folder key
 * (addHX or addZX) and whether documents may be dropped on the tree. The toolbar's "ex" and
 * "newxxk" actions carry state that is read back by their object names.
 */
#include "gui/main/FolderTreePane.h"

#include "data/FolderTrees.h"
#include "gui/folders/TreeNodeItems.h"
#include "gui/main/ToolbarActions.h"
#include "gui/main/TreeDrop.h"

#include <QAction>
#include <QCursor>
#include <QKeyEvent>
#include <QMenu>
#include <QSet>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

using ToolbarActions::addKeyed;
using ToolbarActions::standardIcon;

FolderTreePane::FolderTreePane(Kind kind, QWidget* parent) : QWidget(parent), m_kind(kind)
{
    const bool personal = kind == Kind::Personal;
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(personal ? QStringLiteral("TreeView1") : QStringLiteral("TreeView2"));
    m_tree->setHeaderHidden(true);
    m_tree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_tree, &QTreeWidget::itemClicked, this, &FolderTreePane::nodeClicked);
    connect(m_tree, &QTreeWidget::customContextMenuRequested, this, &FolderTreePane::showFolderMenu);
    // The filter sees key presses before the tree does, which lets F2 and Delete be taken over.
    m_tree->installEventFilter(this);
    // Only the personal tree accepts dropped documents; documentsDropped tells the owner to act on
    // them.
    if (personal)
        TreeDrop::attach(m_tree, [this] { Q_EMIT documentsDropped(); });

    buildToolbar();
    buildMenu();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(m_toolbar);
    layout->addWidget(m_tree);
}

void FolderTreePane::buildToolbar()
{
    const bool personal = m_kind == Kind::Personal;
    m_toolbar = new QToolBar(this);
    m_toolbar->setObjectName(personal ? QStringLiteral("Toolbar2") : QStringLiteral("Toolbar3"));
    m_toolbar->setIconSize(QSize(16, 16));
    connect(addKeyed(m_toolbar, QStringLiteral("ex"), tr("展开"), ToolbarActions::image(5)), &QAction::triggered, this,
            &FolderTreePane::toggleExpandAll);
    connect(addKeyed(m_toolbar, personal ? QStringLiteral("addHX") : QStringLiteral("addZX"), tr("新建文件夹"),
                     standardIcon(QStyle::SP_FileDialogNewFolder)),
            &QAction::triggered, this, &FolderTreePane::newFolderRequested);
    connect(
        addKeyed(m_toolbar, QStringLiteral("sx"), tr("文件夹属性"), standardIcon(QStyle::SP_FileDialogDetailedView)),
        &QAction::triggered, this, &FolderTreePane::editFolderRequested);
    connect(addKeyed(m_toolbar, QStringLiteral("del"), tr("删除文件夹"), standardIcon(QStyle::SP_TrashIcon)),
            &QAction::triggered, this, &FolderTreePane::deleteFolderRequested);
    connect(addKeyed(m_toolbar, QStringLiteral("refresh"), tr("刷新文件夹"), standardIcon(QStyle::SP_BrowserReload)),
            &QAction::triggered, this, &FolderTreePane::reloadRequested);
    // "newxxk" has no handler: it is only a checked state that opensNewWindow reads.
    addKeyed(m_toolbar, QStringLiteral("newxxk"), tr("新窗口打开"), standardIcon(QStyle::SP_TitleBarNormalButton))
        ->setCheckable(true);
}

void FolderTreePane::buildMenu()
{
    m_menu = new QMenu(this);
    m_menu->setObjectName(m_kind == Kind::Personal ? QStringLiteral("PersonalFolderMenu")
                                                   : QStringLiteral("PublicFolderMenu"));
    connect(addFolderMenuEntry(tr("刷新文件夹"), QStringLiteral("mnuReloadFolders")), &QAction::triggered, this,
            &FolderTreePane::reloadRequested);
    connect(addFolderMenuEntry(tr("新建文件夹"), QStringLiteral("mnuNewFolder")), &QAction::triggered, this,
            &FolderTreePane::newFolderRequested);
    m_menu->addSeparator();
    connect(addFolderMenuEntry(tr("删除文件夹"), QStringLiteral("mnuDeleteFolder")), &QAction::triggered, this,
            &FolderTreePane::deleteFolderRequested);
    connect(addFolderMenuEntry(tr("文件夹属性"), QStringLiteral("mnuFolderProperties")), &QAction::triggered, this,
            &FolderTreePane::editFolderRequested);
}

QAction* FolderTreePane::addFolderMenuEntry(const QString& text, const QString& objectName)
{
    QAction* action = m_menu->addAction(text);
    action->setObjectName(objectName);
    return action;
}

void FolderTreePane::fill(const TreeNode& root)
{
    // A reload keeps what the user opened and where he was: the nodes still there keep their expansion and the
    // current one stays current; new nodes open as loaded.
    QSet<QString> known;
    QSet<QString> expanded;
    // The keys must be collected before TreeNodeItems::fill, because fill replaces every item.
    for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(m_tree)) {
        known.insert(TreeNodeItems::key(item));
        if (item->isExpanded())
            expanded.insert(TreeNodeItems::key(item));
    }
    const QString current = TreeNodeItems::key(m_tree->currentItem());
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Folders);
    // On the first fill there is nothing to restore, so the nodes keep the expansion fill gave
    // them. This path also returns before fitColumn.
    if (known.isEmpty())
        return;
    // Restoring expansion and the current item runs with the tree's signals blocked, and the
    // previous blocking state is put back afterwards rather than forced off.
    const bool blocked = m_tree->blockSignals(true);
    for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(m_tree)) {
        const QString key = TreeNodeItems::key(item);
        // Only nodes that existed before are touched. A known node that was collapsed is collapsed
        // again even if fill expanded it, while new nodes keep fill's state.
        if (known.contains(key))
            item->setExpanded(expanded.contains(key));
    }
    // If the former current node is gone, the current item stays as fill left it.
    if (QTreeWidgetItem* item = TreeNodeItems::find(m_tree, current))
        m_tree->setCurrentItem(item);
    m_tree->blockSignals(blocked);
    TreeNodeItems::fitColumn(m_tree);
}

qint64 FolderTreePane::currentFolderId() const
{
    // The root and the special nodes yield an id of zero or less, which is clamped to 0. Callers
    // therefore test > 0 to mean "a real folder": a key whose id is -1 returns 0.
    return qMax<qint64>(0, FolderTrees::NodeKeyId(TreeNodeItems::key(m_tree->currentItem())));
}

bool FolderTreePane::opensNewWindow() const
{
    // Depends on buildToolbar having created the "newxxk" action.
    return m_toolbar->findChild<QAction*>(QStringLiteral("newxxk"))->isChecked();
}

void FolderTreePane::toggleExpandAll()
{
    QAction* ex = m_toolbar->findChild<QAction*>(QStringLiteral("ex"));
    // Each click flips between expand-all with icon 6 and text "收缩", and collapse-all with icon 5
    // and text "展开". The label therefore names the next action.
    m_expanded = !m_expanded;
    if (m_expanded) {
        m_tree->expandAll();
        ex->setIcon(ToolbarActions::image(6));
        ex->setText(tr("收缩"));
        ex->setToolTip(tr("收缩"));
    } else {
        m_tree->collapseAll();
        ex->setIcon(ToolbarActions::image(5));
        ex->setText(tr("展开"));
        ex->setToolTip(tr("展开"));
    }
    // After either direction the root becomes current and stays expanded, so even a collapse-all
    // leaves the first level visible.
    if (QTreeWidgetItem* root = m_tree->topLevelItem(0)) {
        m_tree->setCurrentItem(root);
        root->setExpanded(true);
    }
}

bool FolderTreePane::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // A key counts as "plain" when no modifier other than the keypad one is held, so
        // Shift+Delete or Ctrl+F2 still reach the tree.
        const bool plain = !(key->modifiers() & ~Qt::KeypadModifier);
        if (plain && (key->key() == Qt::Key_F2 || key->key() == Qt::Key_Delete)) {
            // Like the menu: folders only, never the root or the special nodes.
            if (currentFolderId() > 0)
                Q_EMIT(key->key() == Qt::Key_F2 ? editFolderRequested() : deleteFolderRequested());
            // The key is consumed even when no folder is selected, so the tree never handles plain
            // F2 or Delete itself.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FolderTreePane::showFolderMenu()
{
    // Only for a selected folder; the root and the special nodes have no menu.
    if (currentFolderId() <= 0)
        return;
    // The menu opens at the mouse cursor, not at the position reported with the request.
    m_menu->popup(QCursor::pos());
}
