/*
 * Personal-folder editor: a FolderEditor built with kind 1 under its own object name.
 */
#include "gui/folders/frmZyml.h"

frmZyml::frmZyml(QWidget* parent) : FolderEditor(1, parent)
{
    setObjectName(QStringLiteral("frmZyml"));
}
