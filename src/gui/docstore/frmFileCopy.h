#pragma once

#include "gui/docstore/FolderTargetDialog.h"

// The copy window "复制": copies the tag's documents into the chosen personal folder (DocumentCopy). While it
// copies, "确定(&O)" is disabled and the main window's status reads "正在复制......", then "完成".
class frmFileCopy : public FolderTargetDialog
{
    Q_OBJECT

public:
    explicit frmFileCopy(QWidget* parent = nullptr);

protected:
    Outcome write(qint64 folderId) override;
};
