#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QString>
#include <functional>

class Db;

// Copies documents into one of the user's personal folders: each copy is a new document named "复件 " + the
// source's name, with its own chunks (copied inside the database, never through the client) named to match,
// and one "]复制文档:" log line per document. The whole copy is one transaction: a failure leaves no copy, no
// chunk and no log line behind.
class DocumentCopy
{
public:
    // Called before each document with the documents done and their number (the window lets events run).
    using Progress = std::function<void(int done, int total)>;

    DocumentCopy(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    static QString copyingStatus();  // "正在复制......"
    static QString finishedStatus(); // "完成"
    // The name of a copy of a document named name.
    static QString copyName(const QString& name);

    // ids: the chosen documents' id list ("12,15"); ids that name no document are skipped. The user must be able
    // to read every source (manager, creator, a document in one of the user's folders or shared with the user)
    // and the target must be one of the user's personal folders. Done carries "复制成功。" (plain box).
    Outcome copy(const QString& ids, qint64 folderId, const Progress& progress = {});

private:
    Outcome copyOnce(const QString& ids, qint64 folderId, const Progress& progress);

    Db& m_db;
    CurrentUser m_user;
};
