#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "docstore/ContentStore.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <functional>

class Db;
struct DocumentRow;
struct OpenedDocument;

// Rebuilds stored documents as files, for opening or into a folder the user chose, and logs each one in the
// operation log and the document's access log. A name from the database is cleaned before it becomes a file
// name, so it never leaves the directory.
class DocumentDownload
{
public:
    using Progress = ContentStore::Progress;

    DocumentDownload(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Status panel 1 of the document window: "位置：" + folder path + "    创建时间：" + AddTime + "    最后更新：" +
    // UpdateTime.
    static QString locationText(Db& db, const DocumentRow& row);
    // Status panel 3: "当前版本：" + FileVers, and " (默认版本)" for the default row.
    static QString versionText(const DocumentRow& row);

    // "此文档已经打开。": the refusal after which the open window closes, since the document is open already.
    static QString alreadyOpenMessage() { return QCoreApplication::translate("DocumentDownload", "此文档已经打开。"); }

    // Reads the rows of an id list ("12,15") in its order; an id list holding anything but integers is refused.
    bool loadRows(const QString& idList, QList<DocumentRow>* rows, QString* error);

    // Rebuilds the row into directory (the download directory) for opening. Refuses "此文档已经打开。" when a
    // file of that name there is held by another program (still writing the log lines of an opening), and
    // "暂不支持此文档类型。" for a type that passes the Office test but has no host. An Office document comes back with
    // its ProgID, read-only decision and status texts (flag and folderId as the window got them); any other type with
    // an empty ProgID, for the desktop.
    Outcome fetchForOpening(const DocumentRow& row, const QString& directory, const QString& flag, qint64 folderId,
                            const Progress& progress, OpenedDocument* opened);
    // Tells whether the client itself still works on a rebuilt file (an open document window), which the in-use
    // test cannot see when the editor keeps no lock on it.
    void setHeldCheck(std::function<bool(const QString& path)> held) { m_held = std::move(held); }
    // Rebuilds the row into folder, replacing a file of the same name; *path gets the file.
    Outcome fetchInto(const DocumentRow& row, const QString& folder, const Progress& progress, QString* path);

private:
    bool target(const DocumentRow& row, const QString& directory, QString* path, QString* error);
    Outcome restore(const DocumentRow& row, const QString& path, const Progress& progress);
    bool log(const DocumentRow& row);

    Db& m_db;
    CurrentUser m_user;
    std::function<bool(const QString&)> m_held;
};
