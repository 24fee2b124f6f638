#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QList>
#include <QString>

class Db;
class IdList;

// The two operations on a document's version chain that several windows use: making a version the default
// one, and deleting versions. The default row D has UpID 0; every other row of the chain has UpID = D.
class DocumentVersions
{
public:
    // Where a default-version change is asked from; the rules differ a little.
    enum class From { VersionsTab, DocumentWindow };

    DocumentVersions(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // The next version number of D's chain: the highest FileVers plus 1 (attachments do not count); -1 on a
    // database error.
    static int nextVersion(Db& db, qint64 documentId);

    // Makes row y the default version of the document whose default row is d. From the versions tab a shared
    // document is refused; from the document window the shares move to y, and documentName (the window's
    // name.ext) goes into the log. Refusals: "该文档的默认版本已被共享，不能更改其默认版本。" (tab), "此文档不存在。"
    // (window), "附加文档不允许设置为默认版本。". A user who is neither manager nor creator of the initial version,
    // a missing initial version, or a y outside d's chain stop silently. Done carries "默认版本设置成功。" (plain).
    Outcome setDefault(qint64 y, qint64 d, From from, const QString& documentName = QString());

    // The question to ask before deleting versions.
    static QString deleteQuestion();
    // Deletes the listed versions of D in order, each with its chunks and log lines in one transaction. Shared,
    // default, initial and locked rows, rows of another chain, and rows neither the user's nor deletable by a
    // manager are skipped without a word; a missing row ends the command. *deleted gets the deleted ids.
    Outcome deleteVersions(const IdList& ids, qint64 d, QList<qint64>* deleted = nullptr);

private:
    bool hasShare(qint64 fileId, bool* ok);
    Outcome failAndRollBack();

    Db& m_db;
    CurrentUser m_user;
};
