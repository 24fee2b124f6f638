#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"
#include "docstore/ContentStore.h"

#include <QString>

class Db;
struct DocumentRow;

// Brings files from the local disk into the store, one file at a time: each file becomes a new document (in a
// personal folder or a template library), or a new version or attachment of an existing document. A file's row,
// its chunks and its log lines are stored in one transaction: after a cancel, an error or a crash nothing of
// that file is left behind.
class DocumentImport
{
public:
    // Where the files go.
    struct Target
    {
        bool versionMode = false;
        // Folder mode: library 0, 1 or 2 is the private, public or blank template library (folderId 0);
        // -1 with a folder id is that personal folder; -1 with folder id 0 means nothing was chosen.
        int library = -1;
        qint64 folderId = 0;
        // Version mode: the document D and whether the files become attachments ("附加文档") or versions.
        qint64 documentId = 0;
        bool attachment = false;
    };

    enum class Status {
        Skipped,   // no name or no extension: left without a status
        Refused,   // refused with message (a .lnk file)
        Failed,    // held by another program, empty or missing: "失败"
        Error,     // the store failed (database, reading); message says why; nothing was stored: "失败"
        Imported,  // "成功"
        Cancelled, // the progress callback asked to stop; nothing of the file was stored
    };

    struct Result
    {
        Status status = Status::Skipped;
        QString message;
        qint64 id = 0;   // the new row
        int version = 0; // its FileVers
        // The grid's status text: "", "成功" or "失败".
        QString statusText() const;
    };

    // Called after each stored chunk; returning false cancels the file.
    using Progress = ContentStore::Progress;

    DocumentImport(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Splits a file name at its last ".": report.final.doc gives report.final and doc. False when the name or
    // the extension would be empty (README, notes., .profile).
    static bool splitName(const QString& fileName, QString* name, QString* ext);
    // Whether a chosen file may join the list: a name holding ":" is dropped silently, one holding ".lnk" (letter
    // case as written) is refused with "不允许导入.lnk文件。".
    static Outcome checkAddable(const QString& fileName);
    // The list's size text: kilobytes to two decimals (halves to even), no trailing zeros, "KB" (0.5KB, 0KB).
    static QString sizeText(qint64 bytes);
    // The template library of an entry of the target list (0, 1, 2), or -1 for a folder entry.
    static int libraryOfEntry(int entryIndex) { return entryIndex >= 0 && entryIndex <= 2 ? entryIndex : -1; }

    // Version mode: reads D and the highest version number of its chain; "未找到此文档。" when it is missing.
    Outcome loadDocument(qint64 documentId, DocumentRow* row, int* highestVersion);
    // The highest FileVers of D's chain (attachments are 0 and do not count); -1 on a database error.
    int highestVersion(qint64 documentId);

    // What is checked once before the first file: a target, some files, and the right to store into the public
    // (18) or blank (17) template library.
    Outcome checkStart(const Target& target, int fileCount);

    // Imports one file into the target.
    Result importFile(const QString& path, const Target& target, const Progress& progress = {});

private:
    Result storeInTransaction(const QString& path, const QString& name, const QString& ext, qint64 size,
                              const Target& target, const Progress& progress);

    Db& m_db;
    CurrentUser m_user;
};
