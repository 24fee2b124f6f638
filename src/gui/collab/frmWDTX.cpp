/*
 * Builds the reminder dialog on CollabDialog. addRows lets the compose window append reminder rows
 * to the grid; write collects the summary and due text of each row and passes them with the tag to
 * CollabCommands::remind for the signed-in user.
 */
#include "gui/collab/frmWDTX.h"

#include "app/Session.h"
#include "collab/CollabCommands.h"
#include "gui/collab/frmWriteMessage.h"

#include <QTableWidget>

namespace {
enum Column { Type, Summary, DueTime };
}

frmWDTX::frmWDTX(QWidget* parent)
    : CollabDialog(parent, "frmWDTX", tr("提醒"), tr("在以下时间内进行提醒："),
                   {tr("消息类型"), tr("消息摘要"), tr("提醒时间")}, {0, 2300, 2200})
{
    setKeys("tjtx", tr("添加提醒"), "yctx", tr("移除提醒"));
}

void frmWDTX::addRows()
{
    frmWriteMessage compose(this);
    // Tag "sz" selects reminder-line mode, and index 1 selects "定时提醒", the only type that mode's
    // confirm accepts.
    compose.setTag(QStringLiteral("sz"));
    compose.setTypeIndex(1);
    compose.setTarget(grid());
    compose.exec();
}

Outcome frmWDTX::write()
{
    QList<CollabCommands::ReminderLine> lines;
    for (int row = 0; row < grid()->rowCount(); ++row) {
        const QTableWidgetItem* summary = grid()->item(row, Summary);
        const QTableWidgetItem* due = grid()->item(row, DueTime);
        // Missing cells become empty strings rather than dropping the row, so each grid row yields
        // one line; the type column is not sent.
        lines.append({summary ? summary->text() : QString(), due ? due->text() : QString()});
    }
    Session& session = Session::instance();
    return CollabCommands(session.db(), session.user).remind(tag(), lines);
}
