/*
 * Public-folder editor: a FolderEditor built with kind 2 under its own object name.
 */
#include "gui/folders/frmClass.h"

frmClass::frmClass(QWidget* parent) : FolderEditor(2, parent)
{
    setObjectName(QStringLiteral("frmClass"));
}
