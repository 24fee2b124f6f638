/*
 * Folder chooser. The opener loads a TreeNode tree into it with loadTree, sets the mode with
 * setTag, and sets a target grid or combo box. A click on a node, or OK on the current node, calls
 * choose. choose routes the folder to the target according to the mode and then closes. The static
 * helpers serve other windows: they read the signed-in user's personal tree through
 * loadPersonalTree. Either they drive a drop-down tree under a folder box (togglePersonalTree,
 * then personalTreeChoice on a click), or they run this dialog modally against a combo box
 * (chooseInto).
 */
#include "gui/folders/frmClassSelected.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "gui/app/GridCells.h"
#include "gui/app/OkCancelRow.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Adds an empty row to the grid, sized to 280 twips. It adds columns first when the grid has fewer
// than asked, but never removes any. It returns the new row's index.
int appendRow(QTableWidget* grid, int columns)
{
    if (grid->columnCount() < columns)
        grid->setColumnCount(columns);
    const int row = grid->rowCount();
    grid->insertRow(row);
    grid->setRowHeight(row, twipsToPixels(280));
    return row;
}

} // namespace

frmClassSelected::frmClassSelected(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmClassSelected"));
    setWindowTitle(tr("选择"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    const OkCancelRow buttons(this, false);
    // With no current item the key is empty and choose returns without closing.
    connect(buttons.ok, &QPushButton::clicked, this, [this] { choose(m_tree->currentItem()); });
    // A single click chooses at once; there is no separate confirm step.
    connect(m_tree, &QTreeWidget::itemClicked, this, &frmClassSelected::choose);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons.layout);
    resize(twipsToPixels(4500), twipsToPixels(6000));
}

void frmClassSelected::loadTree(const TreeNode& root)
{
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Folders);
}

bool frmClassSelected::gridHolds(qint64 folderId) const
{
    // Column 0 is read as a number. An empty or non-numeric cell gives 0, which never equals a
    // real folder id.
    for (int row = 0; row < m_grid->rowCount(); ++row) {
        const QTableWidgetItem* cell = m_grid->item(row, 0);
        if (cell && cell->text().trimmed().toLongLong() == folderId)
            return true;
    }
    return false;
}

bool frmClassSelected::loadPersonalTree(QWidget* parent, TreeNode* root)
{
    Session& session = Session::instance();
    QString error;
    // On success the error box is skipped; on failure the caller's root is left to the loader.
    if (FolderTrees::LoadFolderTree(session.db(), 1, session.user, false, root, nullptr, &error))
        return true;
    Prompt::error(parent, error);
    return false;
}

void frmClassSelected::togglePersonalTree(QWidget* parent, QTreeWidget* tree)
{
    // A second click on the select button closes the drop-down without reading the tree again.
    if (tree->isVisible()) {
        tree->hide();
        return;
    }
    TreeNode root;
    if (!loadPersonalTree(parent, &root))
        return;
    TreeNodeItems::fill(tree, root, TreeNodeItems::Images::Folders);
    tree->show();
}

qint64 frmClassSelected::personalTreeChoice(QTreeWidget* tree, QTreeWidgetItem* item, QString* path)
{
    const qint64 folder = FolderTrees::NodeKeyId(TreeNodeItems::key(item));
    // A node that is no folder leaves the tree open and the path untouched.
    if (folder <= 0)
        return 0;
    *path = FolderTrees::FolderPath(Session::instance().db(), folder, 1);
    tree->hide();
    return folder;
}

void frmClassSelected::chooseInto(QWidget* parent, const QString& mode, QComboBox* target)
{
    TreeNode root;
    // The tree is read before the dialog exists, so a load failure opens no window.
    if (!loadPersonalTree(parent, &root))
        return;
    frmClassSelected chooser(parent);
    chooser.setTag(mode);
    chooser.loadTree(root);
    chooser.setTargetCombo(target);
    chooser.exec();
}

void frmClassSelected::choose(QTreeWidgetItem* item)
{
    const QString key = TreeNodeItems::key(item);
    // No item (empty key) and the root node return without closing, so the user can pick again.
    if (key.isEmpty() || key == QLatin1String("Root"))
        return;
    const qint64 folder = FolderTrees::NodeKeyId(key);
    Db& db = Session::instance().db();
    if (folder > 0 && m_mode == QLatin1String("1") && m_grid) {
        // A duplicate in mode "1" keeps the chooser open after the error box. The new row has 9
        // columns: id, node text, then seven clear boxes in columns 2 to 8.
        if (gridHolds(folder)) {
            Prompt::error(this, tr("此公共文件夹访问控制已分配过。"));
            return;
        }
        const int row = appendRow(m_grid, 9);
        m_grid->setItem(row, 0, GridCells::textCell(QString::number(folder)));
        m_grid->setItem(row, 1, GridCells::textCell(item->text(0)));
        for (int c = 2; c < 9; ++c)
            m_grid->setItem(row, c, GridCells::checkCell(false));
    } else if (folder > 0 && (m_mode == QLatin1String("2") || m_mode == QLatin1String("3")) && m_combo) {
        // The combo item keeps the folder id as its data, and the new entry becomes the current
        // one.
        m_combo->addItem(FolderTrees::FolderPath(db, folder, 1), folder);
        m_combo->setCurrentIndex(m_combo->count() - 1);
    } else if (folder > 0 && m_mode == QLatin1String("4") && m_grid && !gridHolds(folder)) {
        const int row = appendRow(m_grid, 2);
        m_grid->setItem(row, 0, GridCells::textCell(QString::number(folder)));
        m_grid->setItem(row, 1, GridCells::textCell(FolderTrees::FolderPath(db, folder, 2)));
    }
    // Every other case closes with nothing handed over, for example mode "2" with no combo set, or
    // a key whose id is 0 or less.
    accept();
}
