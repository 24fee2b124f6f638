#pragma once

#include "CurrentUser.h"
#include "Outcome.h"

#include <QString>

class Db;
struct DocumentRow;

// Gives a document or a template a new name: the row and the leading name part of every chunk change together
// in one transaction with the log line, so the content can always be rebuilt. The update time stays, so that a
// document window open on the row can still store over it.
class DocumentRename
{
public:
    DocumentRename(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The name stored for what was typed: trimmed, then cleaned like every typed document name (a pasted "." or
    // "/" would otherwise reach the chunk names and the working files). Empty when nothing is left.
    static QString cleanName(const QString& typed);

    // Document mode. publicFolderId: the public folder the document window was opened from (0 for the personal
    // side); its "写入" right lets the user rename a document placed in it. Refuses an empty name
    // ("文件名不能为空。"), a missing row, a row locked by someone else or by a public folder, and a user who is
    // neither manager, creator, holder of a writable share nor writer in the folder. Done carries "重命名成功。"
    // (plain box).
    Outcome renameDocument(qint64 id, const QString& typedName, qint64 publicFolderId = 0);
    // Template mode: only a manager or the template's creator ("不允许重命名别人创建的模板。").
    Outcome renameTemplate(qint64 id, const QString& typedName);

private:
    bool mayRenameDocument(const DocumentRow& row, qint64 publicFolderId, bool* allowed, QString* refusal,
                           QString* error);
    // Renames the row and its chunks and writes the log line; the caller holds the transaction.
    bool rename(qint64 id, const QString& oldName, const QString& ext, const QString& newName, const QString& phrase,
                QString* error);

    Db& m_db;
    CurrentUser m_user;
};
