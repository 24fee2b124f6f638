#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

class Db;

// What drag and drop decides, apart from the widgets: where dropped desktop files may go, what documents dragged
// out of a list carry, and the file a document dragged out to the desktop becomes.
namespace DocumentDrop {

// The format of documents dragged out of a list: their ids and display names.
QString documentsFormat();
QByteArray encodeDocuments(const QList<qint64>& ids, const QStringList& names);
// False when the data is not a list of positive ids with a name each.
bool decodeDocuments(const QByteArray& data, QList<qint64>* ids, QStringList* names);

// Local files and directories of a dropped URL list, in its order; URLs that are no local path are left out.
struct Dropped
{
    QStringList files;
    QStringList directories;
    bool isEmpty() const { return files.isEmpty() && directories.isEmpty(); }
};
Dropped localPaths(const QList<QUrl>& urls);

// Whether dropped files may be imported into folderId (0: a node or list that is no folder): only the user's own
// personal folders take them, as the import window offers no other. "导入目录不能为空。" for no folder, as the
// import says when nothing is chosen; "对不起，只能导入至你自己的文件夹。" for a folder that is not the user's.
Outcome checkImportTarget(Db& db, const CurrentUser& user, qint64 folderId);

// Writes the current version of each document into a directory of its own under the profile's export folder and
// logs it as the download command does ("下载文档" and the access log); *paths gets the files in the ids' order.
// Exports older than an hour are removed first: the file manager has copied them by then.
Outcome exportDocuments(Db& db, const CurrentUser& user, const QList<qint64>& ids, QStringList* paths);
// <profile>/export
QString exportFolder();

} // namespace DocumentDrop
