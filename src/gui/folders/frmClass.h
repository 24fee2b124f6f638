#pragma once

#include "gui/folders/FolderEditor.h"

// The editor of public folders (T_Zx_Class); see FolderEditor.
class frmClass : public FolderEditor
{
    Q_OBJECT

public:
    explicit frmClass(QWidget* parent = nullptr);
};
