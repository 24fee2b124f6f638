#pragma once

#include "gui/folders/FolderEditor.h"

// The editor of personal folders (T_Hx_Class); see FolderEditor.
class frmZyml : public FolderEditor
{
    Q_OBJECT

public:
    explicit frmZyml(QWidget* parent = nullptr);
};
