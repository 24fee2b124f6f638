#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>

class Db;

// Brings a directory tree (an office's file share) into a user's personal folders: every subdirectory becomes
// a personal folder of the same name below the target folder, every file a document, each file through the
// client's own import (DocumentImport) in one transaction of its own. Running it again goes on where an
// interrupted run stopped: a file whose document is already in its folder (same name, extension and size, not
// deleted; with setCheckContent the same bytes as well) is skipped, folders already there are used again. What cannot
// come in is reported with the reason and the rest goes on.
class DirectoryImport
{
public:
    enum class Event {
        FolderFound,   // path: the folder's directory, relative to the tree's top ("" for the top)
        FolderCreated, // the same, for a folder made now
        Imported,      // path: the file, relative to the tree's top; bytes: its size
        AlreadyIn,     // the file's document was already in its folder
        Refused,       // reason says why; a refused directory's contents are left out
    };

    struct Step
    {
        Event event = Event::Imported;
        QString path;
        QString reason;
        qint64 bytes = 0;
        int index = 0; // files and other entries handled so far, this one included
        int total = 0; // entries of the tree
    };
    using Listener = std::function<void(const Step&)>;

    struct Refusal
    {
        QString path;
        QString reason;
    };

    struct Summary
    {
        int entries = 0;
        int imported = 0;
        int alreadyIn = 0;
        int foldersCreated = 0;
        int foldersFound = 0;
        qint64 bytesImported = 0;
        QList<Refusal> refusals;
        bool cancelled = false; // the cancel check stopped the run; what is in stays in
    };

    DirectoryImport(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The account as the import acts for it (letter case of the code as stored, its folder and manager
    // strings); refused when there is no such account.
    static Outcome loadUser(Db& db, const QString& usercode, CurrentUser* user);

    // The folder named by a path of folder names through the user's personal tree, from one of its top
    // folders down ("张三的文件夹/工作文档"); names match exactly, or without letter case when that is unique.
    Outcome findFolder(const QString& path, qint64* folderId);

    // Why a file of this name cannot come in, or an empty text: no name or no extension, a ":" or ".lnk" (as
    // the import window refuses), control characters, a name that is not UTF-8, or one longer than 255 bytes.
    static QString fileNameRefusal(const QString& fileName);
    // The same for a directory's name as a folder name.
    static QString folderNameRefusal(const QString& name);

    // Imports the tree under directory into folderId. Done when it went through (refusals included: see
    // summary); failed when the tree cannot be read or the database stopped answering (what is in stays in, and
    // a run again goes on from there).
    Outcome run(const QString& directory, qint64 folderId, const Listener& listener, Summary* summary);
    // The same with the directory itself as a folder of its name below parentId (found or made), as a directory
    // dropped onto a folder is mirrored there.
    Outcome runBelow(const QString& directory, qint64 parentId, const Listener& listener, Summary* summary);

    // Asked before each file and during its import: true stops the run (the file being stored is left out).
    void setCancelCheck(std::function<bool()> cancelled) { m_cancelled = std::move(cancelled); }

    // A file whose name and size match a document of its folder counts as in only when the stored content is
    // the file's too (rebuilt and compared by SHA-256): slower, for a share whose files may have changed
    // without changing size since an earlier run. A file that differs comes in as a new document.
    void setCheckContent(bool check) { m_checkContent = check; }

private:
    bool sameContent(qint64 id, const QString& name, const QString& ext, const QString& path, bool* same,
                     QString* error);

    Db& m_db;
    CurrentUser m_user;
    bool m_checkContent = false;
    std::function<bool()> m_cancelled;
    std::unique_ptr<QTemporaryDir> m_scratch;
};
