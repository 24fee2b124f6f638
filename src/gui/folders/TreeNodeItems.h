#pragma once

#include "data/TreeNode.h"

#include <QIcon>
#include <QList>
#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Shows the trees the core loaders build (TreeNode) in a QTreeWidget. Each item keeps its node key in KeyRole;
// its icon holds the node's normal picture and, in the selected mode, its selected picture.
namespace TreeNodeItems {

constexpr int KeyRole = Qt::UserRole;

// The image lists by position: Folders for the navigation and folder-choosing trees (and the department check
// tree), Members for the member-selection tree.
enum class Images { Folders, Members };

// Clears the tree and adds root with its subtree; check boxes on every node when checkBoxes is set. The root
// becomes the current item; nodes are expanded as the loader said.
// The tree's column fills the tree and is never narrower than the widest node shown (the tree scrolls sideways
// instead of cutting a text); kept so as nodes open and close.
void fill(QTreeWidget* tree, const TreeNode& root, Images images, bool checkBoxes = false);
// Widens the column to the widest node shown, after nodes were expanded with the tree's signals blocked.
void fitColumn(QTreeWidget* tree);

// The node key of an item ("" for none).
QString key(const QTreeWidgetItem* item);
// The item with this key, or nullptr.
QTreeWidgetItem* find(const QTreeWidget* tree, const QString& key);
// Every item, depth first in display order (the order of the nodes' index).
QList<QTreeWidgetItem*> itemsInOrder(const QTreeWidget* tree);

// Picture number position of an image list; an unknown position gives a null icon.
QIcon picture(Images images, int position);
// The icon of a node: normal picture, and the selected picture for the selected state.
QIcon nodeIcon(Images images, int normal, int selected);

} // namespace TreeNodeItems
