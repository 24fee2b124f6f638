/*
 * Builds the share dialog on CollabDialog, which supplies the grid, the add and remove keys and
 * the extra area that takes the notification check box and link. addRows fills the grid through
 * the member-selection window. editMessage lets the compose window store the notification text and
 * timing in ComposeState. write turns the grid rows into share targets and passes them, the check
 * box and ComposeState to CollabCommands::share.
 */
#include "gui/collab/frmWDGX.h"

#include "app/Session.h"
#include "collab/CollabCommands.h"
#include "collab/ComposeState.h"
#include "gui/collab/frmWriteMessage.h"
#include "gui/folders/frmClassSelUser.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Grid column indices, in the order of the header list given to the base constructor.
enum Column { UserId, Department, Account, Read, Write };
}

frmWDGX::frmWDGX(QWidget* parent)
    : CollabDialog(parent, "frmWDGX", tr("共享"), tr("共享给："),
                   {QStringLiteral("0"), tr("所在部门"), tr("帐号(姓名)"), tr("读取"), tr("写入")},
                   {-1, 2200, 1300, 800, 800})
{
    setKeys("tjyh", tr("添加用户"), "ycyh", tr("移除用户"));
    // The check boxes of the rows are the values; the grid's own editing stays off for the texts.
    grid()->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_notify = new QCheckBox(tr("消息提醒"), this);
    m_notify->setObjectName(QStringLiteral("Check1"));
    m_notify->setChecked(true);
    // The caption is HTML-escaped because it sits inside an anchor; the href is never followed,
    // since linkActivated sends every click to editMessage.
    m_link = new QLabel(QStringLiteral("<a href=\"#\">%1</a>").arg(tr("(消息提醒设置)").toHtmlEscaped()), this);
    m_link->setObjectName(QStringLiteral("lblSetMessage"));
    m_link->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    connect(m_link, &QLabel::linkActivated, this, &frmWDGX::editMessage);
    auto* row = new QHBoxLayout;
    row->addWidget(m_notify);
    row->addWidget(m_link);
    extraArea()->addLayout(row);
}

void frmWDGX::editMessage()
{
    // Without a tag the compose window runs in notification mode, so its confirm writes
    // ComposeState, which write later hands to share.
    frmWriteMessage compose(this);
    compose.exec();
}

void frmWDGX::addRows()
{
    frmClassSelUser chooser(this);
    chooser.setWindowTitle(tr("用户选择"));
    chooser.setTag(QStringLiteral("ModyGX"));
    chooser.setTarget(grid());
    // Users already in the grid are not added twice.
    QString chosen;
    // The ids are joined, each preceded by a comma: rows with ids 12 and 7 give ",12,7".
    for (int row = 0; row < grid()->rowCount(); ++row) {
        if (QTableWidgetItem* item = grid()->item(row, UserId))
            chosen += QLatin1Char(',') + item->text();
    }
    chooser.setChosenIds(chosen);
    chooser.exec();
}

Outcome frmWDGX::write()
{
    QList<CollabCommands::ShareTarget> targets;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        const QTableWidgetItem* id = grid()->item(row, UserId);
        const QTableWidgetItem* write = grid()->item(row, Write);
        if (!id)
            continue;
        // A row without an id cell is skipped; write access needs a Write cell that is checked, so
        // a missing cell counts as read only.
        targets.append({id->text().toLongLong(), write && write->checkState() == Qt::Checked});
    }
    Session& session = Session::instance();
    return CollabCommands(session.db(), session.user)
        .share(tag(), targets, m_notify->isChecked(), ComposeState::instance());
}
