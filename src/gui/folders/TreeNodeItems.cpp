/*
 * Builds QTreeWidget items from a TreeNode tree and maps image positions to icons for the folder
 * trees and the member tree. fill rebuilds a tree in one pass with signals blocked: each item
 * stores its node's key under KeyRole, gets its icon and optional check box, and expansion is
 * applied once all items exist. key, find and itemsInOrder then work on those items, visiting them
 * depth first in pre-order. fitColumn keeps the single column at least as wide as its widest
 * visible text.
 */
#include "gui/folders/TreeNodeItems.h"

#include "gui/app/CutTextTips.h"

#include <QApplication>
#include <QHeaderView>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QTreeWidget>

namespace TreeNodeItems {

namespace {

// Pixel size of the person icons drawn here and of the pixmaps that nodeIcon combines.
constexpr int kIconSize = 16;
// Name of a property that marks a tree already prepared, so repeated fills connect the expansion
// signals and install the tooltips only once.
constexpr char kWholeTexts[] = "wholeTexts";

QIcon standard(QStyle::StandardPixmap which)
{
    return QApplication::style()->standardIcon(which);
}

// A small head-and-shoulders figure for the people of the member tree.
QIcon person(const QColor& colour)
{
    // A transparent square is drawn with a 6-pixel head at (5, 1) and a body curved from (2, 15)
    // to (14, 15). The outline is the colour darkened by darker(140).
    QPixmap pixmap(kIconSize, kIconSize);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(colour.darker(140));
    p.setBrush(colour);
    p.drawEllipse(QRectF(5, 1, 6, 6));
    QPainterPath body;
    body.moveTo(2, 15);
    body.cubicTo(2, 8, 14, 8, 14, 15);
    body.closeSubpath();
    p.drawPath(body);
    return QIcon(pixmap);
}

// Recursive and pre-order: a node's item is filled before the items of its children are created
// under it.
void addItem(QTreeWidgetItem* item, const TreeNode& node, Images images, bool checkBoxes)
{
    item->setText(0, node.text);
    item->setData(0, KeyRole, node.key);
    item->setIcon(0, nodeIcon(images, node.image, node.selectedImage));
    if (checkBoxes) {
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, node.checked ? Qt::Checked : Qt::Unchecked);
    }
    for (const TreeNode& child : node.children)
        addItem(new QTreeWidgetItem(item), child, images, checkBoxes);
}

void applyExpansion(QTreeWidgetItem* item, const TreeNode& node)
{
    item->setExpanded(node.expanded);
    // Node children and item children are walked in parallel, stopping at the shorter list.
    for (int i = 0; i < node.children.size() && i < item->childCount(); ++i)
        applyExpansion(item->child(i), node.children.at(i));
}

void collect(QTreeWidgetItem* item, QList<QTreeWidgetItem*>* out)
{
    out->append(item);
    for (int i = 0; i < item->childCount(); ++i)
        collect(item->child(i), out);
}

} // namespace

void fitColumn(QTreeWidget* tree)
{
    // The cast reaches the public QAbstractItemView::sizeHintForColumn; the virtual call still
    // runs the tree's own version.
    const int needed = static_cast<const QAbstractItemView*>(tree)->sizeHintForColumn(0);
    // For example, with a default section size of 100 the minimum becomes 60 for a widest text of
    // 60 and 25 for a widest text of 10.
    tree->header()->setMinimumSectionSize(qMax(needed, tree->header()->defaultSectionSize() / 4));
}

void fill(QTreeWidget* tree, const TreeNode& root, Images images, bool checkBoxes)
{
    if (!tree->property(kWholeTexts).toBool()) {
        // A node's text is never cut short: the column fills the tree and is never narrower than the widest
        // node shown, the tree scrolling sideways when it is narrower; a text out of sight shows whole in its
        // tooltip.
        tree->setProperty(kWholeTexts, true);
        QObject::connect(tree, &QTreeWidget::itemExpanded, tree, [tree] { fitColumn(tree); });
        QObject::connect(tree, &QTreeWidget::itemCollapsed, tree, [tree] { fitColumn(tree); });
        CutTextTips::install(tree);
    }
    // blockSignals returns the earlier state, which is restored below, so a caller's own blocking
    // survives.
    const bool blocked = tree->blockSignals(true);
    tree->clear();
    // The root node itself becomes the only top-level item.
    auto* top = new QTreeWidgetItem(tree);
    addItem(top, root, images, checkBoxes);
    // Expanding needs the items in the tree.
    applyExpansion(top, root);
    // Done while signals are blocked, so selecting the top item emits no current-item change.
    tree->setCurrentItem(top);
    tree->blockSignals(blocked);
    // Run here because the expansions above happened with signals blocked and so did not trigger
    // fitColumn.
    fitColumn(tree);
}

QString key(const QTreeWidgetItem* item)
{
    // A null item gives an empty key.
    return item ? item->data(0, KeyRole).toString() : QString();
}

QTreeWidgetItem* find(const QTreeWidget* tree, const QString& key)
{
    // A linear search: with duplicate keys the first item in pre-order wins, and nullptr means no
    // match.
    for (QTreeWidgetItem* item : itemsInOrder(tree)) {
        if (TreeNodeItems::key(item) == key)
            return item;
    }
    return nullptr;
}

QList<QTreeWidgetItem*> itemsInOrder(const QTreeWidget* tree)
{
    QList<QTreeWidgetItem*> items;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        collect(tree->topLevelItem(i), &items);
    return items;
}

QIcon picture(Images images, int position)
{
    // Member images use positions 1 to 3. Any other position gives a null icon.
    if (images == Images::Members) {
        switch (position) {
        case 1:
            return standard(QStyle::SP_DirIcon);
        case 2:
            return person(QColor(0x3c, 0x78, 0xc8));
        case 3:
            return person(QColor(0xa0, 0xa0, 0xa0));
        default:
            return QIcon();
        }
    }
    // Folder images use positions 1, 5, 6, 8, 9, 10, 11 and 12. Any other position gives a null
    // icon.
    switch (position) {
    case 1:
        return standard(QStyle::SP_TrashIcon);
    case 5:
        return standard(QStyle::SP_DriveNetIcon);
    case 6:
        return standard(QStyle::SP_ArrowRight);
    case 8:
        return standard(QStyle::SP_ArrowLeft);
    case 9:
        return standard(QStyle::SP_DirClosedIcon);
    case 10:
        return standard(QStyle::SP_DirOpenIcon);
    case 11:
        return standard(QStyle::SP_MessageBoxInformation);
    case 12:
        return standard(QStyle::SP_DirLinkIcon);
    default:
        return QIcon();
    }
}

QIcon nodeIcon(Images images, int normal, int selected)
{
    const QIcon normalIcon = picture(images, normal);
    // A single icon is returned when both positions are the same or the normal position has no
    // picture. Otherwise the selected picture is added for the Selected state.
    if (selected == normal || normalIcon.isNull())
        return normalIcon;
    const QIcon selectedIcon = picture(images, selected);
    QIcon icon;
    icon.addPixmap(normalIcon.pixmap(kIconSize, kIconSize), QIcon::Normal);
    icon.addPixmap(selectedIcon.pixmap(kIconSize, kIconSize), QIcon::Selected);
    return icon;
}

} // namespace TreeNodeItems
