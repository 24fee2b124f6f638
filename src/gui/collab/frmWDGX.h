#pragma once

#include "gui/collab/CollabDialog.h"

class QCheckBox;
class QLabel;

// The share window "共享": shares the documents of its tag with the users of its grid (under "共享给："; columns
// 0 user id, hidden; "所在部门"; "帐号(姓名)"; "读取" and "写入" check boxes). "添加用户" (tjyh) opens the
// member-selection window in mode "ModyGX"; "移除用户" (ycyh). Check1 "消息提醒" (ticked) sends each user one
// notification with the compose values; the link lblSetMessage "(消息提醒设置)" opens the compose window.
class frmWDGX : public CollabDialog
{
    Q_OBJECT

public:
    explicit frmWDGX(QWidget* parent = nullptr);

public Q_SLOTS:
    // The link: the compose window in notification mode.
    void editMessage();

protected:
    void addRows() override;
    Outcome write() override;

private:
    QCheckBox* m_notify;
    QLabel* m_link;
};
