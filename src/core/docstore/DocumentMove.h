#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QString>

class Db;

// Moves documents into another of the user's personal folders: only the listed rows move (their versions and
// attachments keep the folder they had), with one "]转移文档:" log line, in one transaction.
class DocumentMove
{
public:
    DocumentMove(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // ids: the chosen documents' id list; names: the names the dialog shows, one per line (the log line carries
    // their first 850 characters). Each document must be the user's (manager, creator, or lying in one of the
    // user's folders) and the target one of the user's personal folders. Done carries "转移成功。" (plain box).
    Outcome move(const QString& ids, const QString& names, qint64 folderId);

private:
    Outcome moveOnce(const QString& ids, const QString& names, qint64 folderId);

    Db& m_db;
    CurrentUser m_user;
};
