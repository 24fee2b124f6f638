/*
 * Builds the placement dialog on CollabDialog. addRows loads a folder tree and lets
 * frmClassSelected add the chosen folders to the grid in mode "4"; write sends the ids in column
 * 0, together with the tag, to CollabCommands::place. The notification check box and link are
 * created hidden and are held by no member, so nothing ever reads them.
 */
#include "gui/collab/frmWDXZ.h"

#include "app/Session.h"
#include "collab/CollabCommands.h"
#include "data/FolderTrees.h"
#include "data/TreeNode.h"
#include "gui/app/Prompt.h"
#include "gui/folders/frmClassSelected.h"

#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

frmWDXZ::frmWDXZ(QWidget* parent)
    : CollabDialog(parent, "frmWDXZ", tr("公共"), tr("添加至公共文件夹："), {tr("ID"), tr("公共文件夹名称")}, {0, 4900})
{
    setKeys("tjxzq", tr("添加文件夹"), "ycxzq", tr("移除文件夹"));
    auto* notify = new QCheckBox(tr("消息提醒"), this);
    notify->setObjectName(QStringLiteral("Check1"));
    notify->setChecked(true);
    notify->hide();
    auto* link = new QLabel(tr("(消息提醒设置)"), this);
    link->setObjectName(QStringLiteral("lblSetMessage"));
    link->hide();
    extraArea()->addWidget(notify);
    extraArea()->addWidget(link);
}

void frmWDXZ::addRows()
{
    Session& session = Session::instance();
    TreeNode root;
    QString error;
    // On failure the reason is shown and the grid is left as it was; the chooser does not open.
    if (!FolderTrees::LoadFolderTree(session.db(), 2, session.user, false, &root, nullptr, &error)) {
        Prompt::error(this, error);
        return;
    }
    frmClassSelected chooser(this);
    chooser.loadTree(root);
    chooser.setTag(QStringLiteral("4"));
    chooser.setTargetGrid(grid());
    chooser.exec();
}

Outcome frmWDXZ::write()
{
    QList<qint64> folders;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        // Rows without an id cell are skipped; a text that is not a number becomes 0 through
        // toLongLong.
        if (const QTableWidgetItem* id = grid()->item(row, 0))
            folders << id->text().toLongLong();
    }
    Session& session = Session::instance();
    return CollabCommands(session.db(), session.user).place(tag(), folders);
}
