#pragma once

#include "gui/collab/CollabDialog.h"

// The reminder window "提醒": sets the reminders of its grid (under "在以下时间内进行提醒："; columns "消息类型",
// "消息摘要", "提醒时间") on the documents of its tag, for the signed-in user. "添加提醒" (tjtx) opens the compose
// window in reminder-line mode with "定时提醒" selected; "移除提醒" (yctx).
class frmWDTX : public CollabDialog
{
    Q_OBJECT

public:
    explicit frmWDTX(QWidget* parent = nullptr);

protected:
    void addRows() override;
    Outcome write() override;
};
