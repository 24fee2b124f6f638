#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "docstore/ContentStore.h"
#include "docstore/DocumentRow.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QString>

class Db;

// Stores an edited document back: over the content of the open row, or as a new version of its document. Each
// save is one transaction (the row, all its chunks and the log line together), so a failure or a client killed
// mid-save leaves the previous content as it was.
//
// A save over the row never silently overwrites someone else's save: the window remembers the row's stamp when
// it opens it, and the save is refused when the stored row no longer carries that stamp.
class DocumentSave
{
public:
    using Progress = ContentStore::Progress;

    // What the window remembers of the row it opened.
    struct Stamp
    {
        QDateTime updateTime;
        qint64 fileSize = -1;

        static Stamp of(const DocumentRow& row) { return {row.updateTime, row.fileSize}; }
        bool matches(const DocumentRow& row) const;
    };

    DocumentSave(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The host keeps its own file open, so the copy is what gets stored: hostFile copied byte for byte to the save
    // directory as name.ext, replacing an earlier copy completely.
    static bool makeCopy(const QString& hostFile, const QString& name, const QString& ext, QString* copy,
                         QString* error);

    // Replaces the content of row fileId with the file copy: size, update time and every chunk. Refused with
    // "此文档不存在。" when the row is gone, and with changedMessage() (*changed set) when another save changed the
    // row since it had opened. The chunks carry the row's current name. *saved gets the row as stored.
    Outcome saveOver(qint64 fileId, const QString& copy, const Stamp& opened, const Progress& progress,
                     DocumentRow* saved, bool* changed = nullptr);

    // Stores the file copy as a new version of the document of row fileId, named name.ext: the next version number
    // of the chain, hanging on the document's default row, with the line "添加新版本,版本号为:" + v + " 文件名为："
    // + name.ext in the document's access log. Refused with "此文档不存在。" when the row is gone. *created gets
    // the new row.
    Outcome saveAsVersion(qint64 fileId, const QString& name, const QString& ext, const QString& copy,
                          const Progress& progress, DocumentRow* created);

    // The question after a refused save over the row: store the edits as a new version instead?
    static QString changedMessage();
    // Status panel 3 after a save over the row: "当前版本号：" + FileVers, and " (默认版本)" for the default row.
    static QString savedVersionText(const DocumentRow& row);
    static QString missingMessage() { return QCoreApplication::translate("DocumentSave", "此文档不存在。"); }

private:
    Outcome rollBack(const QString& error);

    Db& m_db;
    CurrentUser m_user;
};
