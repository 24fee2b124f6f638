#pragma once

#include "gui/docstore/FolderTargetDialog.h"

// The move window "批量转移": moves the tag's documents into the chosen personal folder (DocumentMove).
class frmMoveFile : public FolderTargetDialog
{
    Q_OBJECT

public:
    explicit frmMoveFile(QWidget* parent = nullptr);

protected:
    Outcome write(qint64 folderId) override;
};
