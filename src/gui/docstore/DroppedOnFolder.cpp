/*
 * Routes what is dropped on a folder. kindOf sorts the mime data into our documents, local files
 * or nothing, and the caller then picks importFiles or moveDocuments. An import checks the user's
 * right to the target before building the import window. It seeds the window with the folder path
 * and the dropped paths, and learns of success only through the window's documentsImported signal
 * while the window runs modally. A move or copy decodes the dragged ids and names and joins the
 * ids with commas for the move and copy commands.
 */
#include "gui/docstore/DroppedOnFolder.h"

#include "app/Session.h"
#include "data/FolderTrees.h"
#include "docstore/DocumentCopy.h"
#include "docstore/DocumentDrop.h"
#include "docstore/DocumentMove.h"
#include "gui/app/OutcomePrompt.h"
#include "gui/app/Workspace.h"
#include "gui/docstore/frmWddy.h"

#include <QCoreApplication>
#include <QMimeData>

namespace DroppedOnFolder {

Kind kindOf(const QMimeData* data)
{
    if (!data)
        return Kind::None;
    if (data->hasFormat(DocumentDrop::documentsFormat()))
        return Kind::Documents;
    // Web addresses and the like are no files to import.
    if (data->hasUrls() && !DocumentDrop::localPaths(data->urls()).isEmpty())
        return Kind::Files;
    return Kind::None;
}

bool importFiles(QWidget* parent, const QList<QUrl>& urls, qint64 folderId)
{
    Session& session = Session::instance();
    const DocumentDrop::Dropped dropped = DocumentDrop::localPaths(urls);
    // localPaths drops anything that is not a local path. With nothing left the function returns
    // false without a window or message.
    if (dropped.isEmpty())
        return false;
    // The right is checked before any window is built, so a refused folder costs only the outcome
    // prompt.
    const Outcome target = DocumentDrop::checkImportTarget(session.db(), session.user, folderId);
    if (!target.ok()) {
        OutcomePrompt::show(parent, target);
        return false;
    }
    frmWddy window(parent);
    window.setTag(QStringLiteral("1"));
    window.addTarget(FolderTrees::FolderPath(session.db(), folderId, 1), folderId);
    // Nothing left after the import's rules (a ".lnk" alone): the window has nothing to do.
    if (window.addDropped(dropped.files, dropped.directories) == 0)
        return false;
    bool imported = false;
    // The lambda captures the local flag by reference. This works because exec() below runs the
    // window to its end before the function returns, and the window is the connection's context.
    QObject::connect(&window, &frmWddy::documentsImported, &window, [&imported] { imported = true; });
    // The import begins as soon as exec() shows the window, without a separate start by the user.
    window.setStartWhenShown(true);
    window.exec();
    return imported;
}

bool moveDocuments(QWidget* parent, const QMimeData* data, qint64 folderId, bool copy)
{
    QList<qint64> ids;
    QStringList names;
    // Null data, or a payload that does not decode, gives false without any message.
    if (!data || !DocumentDrop::decodeDocuments(data->data(DocumentDrop::documentsFormat()), &ids, &names))
        return false;
    QStringList idTexts;
    for (qint64 id : ids)
        idTexts << QString::number(id);
    Session& session = Session::instance();
    Outcome o;
    if (copy) {
        Workspace::showWorkStatus(DocumentCopy::copyingStatus());
        // The progress callback ignores its counts. It only lets pending events other than user
        // input run, so the screen repaints during a long copy without taking clicks.
        o = DocumentCopy(session.db(), session.user).copy(idTexts.join(QLatin1Char(',')), folderId, [](int, int) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        // The finished status is set whatever the outcome, before the outcome is shown.
        Workspace::showWorkStatus(DocumentCopy::finishedStatus());
    } else {
        // The names as the move window hands them over, one a line.
        o = DocumentMove(session.db(), session.user)
                .move(idTexts.join(QLatin1Char(',')), names.join(QStringLiteral("\r\n")), folderId);
    }
    // Every outcome, done or refused, goes through OutcomePrompt; only the return value tells the
    // two apart.
    OutcomePrompt::show(parent, o);
    return o.ok();
}

} // namespace DroppedOnFolder
