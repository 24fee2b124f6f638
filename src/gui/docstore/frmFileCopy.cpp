/*
 * Copies the dialog's tagged documents into the chosen folder, keeping "确定" disabled and reporting
 * progress on the main window's status line until the copy returns its outcome.
 */
#include "gui/docstore/frmFileCopy.h"

#include "app/Session.h"
#include "docstore/DocumentCopy.h"
#include "gui/app/Workspace.h"

#include <QCoreApplication>
#include <QPushButton>

namespace {

void setWorkStatus(const QString& text)
{
    Workspace::showWorkStatus(text);
}

} // namespace

frmFileCopy::frmFileCopy(QWidget* parent)
    : FolderTargetDialog(parent, "frmFileCopy", tr("复制"), tr("复制至"), tr("文件目录"), tr("此次复制的文件如下："))
{
}

Outcome frmFileCopy::write(qint64 folderId)
{
    // A non-positive id means no folder was picked, so nothing is copied.
    if (folderId <= 0)
        return Outcome::refused(tr("目标目录不能为空。"));
    okButton()->setEnabled(false);
    setWorkStatus(DocumentCopy::copyingStatus());
    Session& session = Session::instance();
    // Painting and timers go on between documents; the window's commands stay off meanwhile.
    const Outcome o = DocumentCopy(session.db(), session.user).copy(tag(), folderId, [](int, int) {
        // User input stays queued, so no second copy can start mid-run.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    setWorkStatus(DocumentCopy::finishedStatus());
    okButton()->setEnabled(true);
    return o;
}
