/*
 * Builds a dialog's OK and Cancel pair and wires only Cancel, to reject, leaving OK for the caller
 * to connect.
 */
#include "gui/app/OkCancelRow.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>

OkCancelRow::OkCancelRow(QDialog* dialog, bool autoDefault)
    : ok(new QPushButton(QCoreApplication::translate("OkCancelRow", "确定(&O)"), dialog)),
      cancel(new QPushButton(QCoreApplication::translate("OkCancelRow", "取消(&C)"), dialog)), layout(new QHBoxLayout)
{
    ok->setObjectName(QStringLiteral("Command1"));
    cancel->setObjectName(QStringLiteral("Command2"));
    if (!autoDefault) {
        ok->setAutoDefault(false);
        cancel->setAutoDefault(false);
    }
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // The stretch goes in first so both buttons sit at the right end of the row.
    layout->addStretch();
    layout->addWidget(ok);
    layout->addWidget(cancel);
}
