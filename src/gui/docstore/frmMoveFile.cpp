/*
 * Moves the tagged documents, together with their names, into the chosen folder and hands the
 * store's outcome back to the base dialog unchanged.
 */
#include "gui/docstore/frmMoveFile.h"

#include "app/Session.h"
#include "docstore/DocumentMove.h"

frmMoveFile::frmMoveFile(QWidget* parent)
    : FolderTargetDialog(parent, "frmMoveFile", tr("批量转移"), tr("转移至"), tr("文件夹"), tr("此次转移的文件如下："))
{
}

Outcome frmMoveFile::write(qint64 folderId)
{
    if (folderId <= 0)
        return Outcome::refused(tr("文件夹不能为空。"));
    Session& session = Session::instance();
    return DocumentMove(session.db(), session.user).move(tag(), names(), folderId);
}
