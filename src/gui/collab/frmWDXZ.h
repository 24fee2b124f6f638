#pragma once

#include "gui/collab/CollabDialog.h"

class QCheckBox;
class QLabel;

// The placement window "公共": places the documents of its tag in the public folders of its grid (under
// "添加至公共文件夹："; columns "ID", "公共文件夹名称" the folder's path). "添加文件夹" (tjxzq) opens the folder
// chooser on the public tree in mode "4"; "移除文件夹" (ycxzq). Placement sends no notification: the check box
// Check1 "消息提醒" and the link lblSetMessage are hidden and never consulted.
class frmWDXZ : public CollabDialog
{
    Q_OBJECT

public:
    explicit frmWDXZ(QWidget* parent = nullptr);

protected:
    void addRows() override;
    Outcome write() override;
};
