/*
 * Shows a department tree with check boxes, ticked from a comma-framed id list, and turns the
 * ticks back into such a list. setList keeps the list in a hidden label and builds the tree from
 * the database. confirm rewrites that label from the ticks and accepts the dialog, and list reads
 * the label back afterwards.
 */
#include "gui/admin/frmDeptSelect.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "gui/app/OkCancelRow.h"
#include "gui/app/Prompt.h"
#include "gui/app/Twips.h"
#include "gui/folders/TreeNodeItems.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

frmDeptSelect::frmDeptSelect(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDeptSelect"));
    setWindowTitle(tr("兼属部门选择"));
    m_tree = new QTreeWidget(this);
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_list = new QLabel(this);
    m_list->setObjectName(QStringLiteral("Label1"));
    m_list->hide();
    const OkCancelRow buttons(this, true);
    connect(buttons.ok, &QPushButton::clicked, this, &frmDeptSelect::confirm);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addWidget(m_list);
    layout->addLayout(buttons.layout);
    resize(twipsToPixels(4500), twipsToPixels(6000));
}

void frmDeptSelect::setList(const QString& list)
{
    m_list->setText(list);
    TreeNode root;
    QString error;
    // On a failed load the label already holds the new list, but the tree keeps whatever items it
    // had before.
    if (!FolderTrees::LoadDeptCheckTree(Session::instance().db(), list, QStringLiteral("T_Dept"), &root, &error)) {
        Prompt::error(this, error);
        return;
    }
    // Departments show as in the organisation tree.
    TreeNodeItems::fill(m_tree, root, TreeNodeItems::Images::Members, true);
    // The root is no department: it takes no tick, so the list only ever names departments.
    if (QTreeWidgetItem* top = m_tree->topLevelItem(0)) {
        // Clearing the check-state data removes the box, and dropping the flag keeps the user from
        // giving it one.
        top->setData(0, Qt::CheckStateRole, QVariant());
        top->setFlags(top->flags() & ~Qt::ItemIsUserCheckable);
    }
}

QString frmDeptSelect::list() const
{
    return m_list->text();
}

void frmDeptSelect::confirm()
{
    QStringList ids;
    for (QTreeWidgetItem* item : TreeNodeItems::itemsInOrder(m_tree)) {
        // Only keys that NodeKeyId turns into a positive id count, so the root is skipped even if
        // it somehow carries a tick.
        const qint64 id = FolderTrees::NodeKeyId(TreeNodeItems::key(item));
        if (id > 0 && item->checkState(0) == Qt::Checked)
            ids << QString::number(id);
    }
    // Ticked ids 3 and 5, in tree order, give ",3,5,". With no ticks the result is an empty
    // string, not ",,".
    m_list->setText(ids.isEmpty() ? QString() : QLatin1Char(',') + ids.join(QLatin1Char(',')) + QLatin1Char(','));
    accept();
}
