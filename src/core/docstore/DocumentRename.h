#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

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

    // Document mode. Refuses an empty name ("文件名不能为空。"), a missing row, a row locked by someone else or by
    // a public folder, and a user who is neither manager, creator, holder of a writable share nor holder of the
    // right "写入" in a public folder the document is placed in. Done carries "重命名成功。" (plain box).
    Outcome renameDocument(qint64 id, const QString& typedName);
    // Template mode: only a manager or the template's creator ("不允许重命名别人创建的模板。").
    Outcome renameTemplate(qint64 id, const QString& typedName);

private:
    Outcome renameDocumentOnce(qint64 id, const QString& typedName);
    Outcome renameTemplateOnce(qint64 id, const QString& typedName);
    bool mayRenameDocument(const DocumentRow& row, bool* allowed, QString* refusal, QString* error);
    // Renames the row and its chunks and writes the log line; the caller holds the transaction.
    bool rename(qint64 id, const QString& oldName, const QString& ext, const QString& newName, const QString& phrase,
                QString* error);

    Db& m_db;
    CurrentUser m_user;
};
