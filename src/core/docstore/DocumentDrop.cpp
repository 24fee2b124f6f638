/*
 * Serves drag and drop through free functions that share no state. Documents dragged out of a list
 * travel as a compact JSON array of {id, name} objects, with each id stored as a decimal string;
 * decodeDocuments reverses this and rejects the whole payload on any bad id. Dropped URLs are
 * split into local files and directories. checkImportTarget accepts only the user's own personal
 * folders. exportDocuments rebuilds each document through DocumentDownload::fetchInto into a
 * directory of its own under the export folder.
 */
#include "docstore/DocumentDrop.h"

#include "app/ProfileDirs.h"
#include "data/Db.h"
#include "docstore/DocumentDownload.h"
#include "docstore/DocumentRow.h"
#include "docstore/PersonalFolders.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace DocumentDrop {

QString documentsFormat()
{
    return QStringLiteral("application/x-pelmora-documents");
}

QByteArray encodeDocuments(const QList<qint64>& ids, const QStringList& names)
{
    QJsonArray rows;
    for (int i = 0; i < ids.size(); ++i)
        rows.append(
            QJsonObject{{QStringLiteral("id"), QString::number(ids.at(i))}, {QStringLiteral("name"), names.value(i)}});
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

bool decodeDocuments(const QByteArray& data, QList<qint64>* ids, QStringList* names)
{
    ids->clear();
    names->clear();
    const QJsonDocument doc = QJsonDocument::fromJson(data);
    // An empty array is rejected, so a successful decode always yields at least one id. On a false
    // return the lists may still hold the rows read before the bad one.
    if (!doc.isArray() || doc.array().isEmpty())
        return false;
    for (const QJsonValue& row : doc.array()) {
        bool ok = false;
        // Ids must arrive as strings. A numeric JSON value converts to an empty string and fails
        // here, and so do "0" and "-3".
        const qint64 id = row.toObject().value(QStringLiteral("id")).toString().toLongLong(&ok);
        if (!ok || id <= 0)
            return false;
        ids->append(id);
        names->append(row.toObject().value(QStringLiteral("name")).toString());
    }
    return true;
}

Dropped localPaths(const QList<QUrl>& urls)
{
    Dropped dropped;
    for (const QUrl& url : urls) {
        if (!url.isLocalFile())
            continue;
        // A directory dropped with its trailing slash still names the directory.
        QString path = QDir::cleanPath(url.toLocalFile());
        const QFileInfo info(path);
        // Directories are tested first. A path that is neither a directory nor an existing file is
        // dropped without notice.
        if (info.isDir())
            dropped.directories.append(path);
        else if (info.exists())
            dropped.files.append(path);
    }
    return dropped;
}

Outcome checkImportTarget(Db& db, const CurrentUser& user, qint64 folderId)
{
    // A folder id of 0 or below means the drop landed on a node or list that is no folder.
    if (folderId <= 0)
        return Outcome::refused(QCoreApplication::translate("DocumentImport", "导入目录不能为空。"));
    bool owned = false;
    QString error;
    if (!PersonalFolders::owns(db, user.usercode, folderId, &owned, &error))
        return Outcome::failed(error);
    if (!owned)
        return Outcome::refused(QCoreApplication::translate("DocumentDrop", "对不起，只能导入至你自己的文件夹。"));
    return Outcome::done();
}

QString exportFolder()
{
    return ProfileDirs::profileDir() + QStringLiteral("/export");
}

Outcome exportDocuments(Db& db, const CurrentUser& user, const QList<qint64>& ids, QStringList* paths)
{
    paths->clear();
    QDir top(exportFolder());
    // mkpath(".") creates the export folder together with any missing parents.
    if (!top.mkpath(QStringLiteral(".")))
        return Outcome::failed(QStringLiteral("cannot make %1").arg(top.path()));
    const QDateTime now = QDateTime::currentDateTime();
    // Any subdirectory last modified more than 3600 seconds ago is removed recursively, whichever
    // export made it. Plain files lying directly in the folder are left alone.
    for (const QFileInfo& old : top.entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (old.lastModified().secsTo(now) > 3600)
            QDir(old.absoluteFilePath()).removeRecursively();
    }

    QList<DocumentRow> rows;
    QString error;
    if (!DocumentRow::loadList(db, IdList(ids), &rows, &error))
        return Outcome::failed(error);
    DocumentDownload download(db, user);
    // The stamp runs to milliseconds and is joined with the row id ("<stamp>-15"), so the same
    // document exported twice in one drag session still gets separate directories.
    const QString stamp = now.toString(QStringLiteral("yyyyMMddHHmmsszzz"));
    for (const DocumentRow& row : rows) {
        // A directory per document: two documents of one name dragged together stay two files.
        const QString folder = top.filePath(stamp + QLatin1Char('-') + QString::number(row.id));
        if (!QDir().mkpath(folder))
            return Outcome::failed(QStringLiteral("cannot make %1").arg(folder));
        QString path;
        const Outcome o = download.fetchInto(row, folder, {}, &path);
        // The first failure stops the export. Files already written stay on disk and stay listed
        // in *paths.
        if (!o.ok())
            return o;
        paths->append(path);
    }
    return Outcome::done();
}

} // namespace DocumentDrop
