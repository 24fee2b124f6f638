#pragma once

#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QString>
#include <QStringList>

class Db;
class IdList;

// The my-folder toolbar commands that change documents themselves: delete to the recycle bin or for good, empty
// the bin, restore, cancel shares. The window asks the questions (their texts are here) and shows the outcome.
// Each command changes the database as a whole or not at all, its log line included.
class MyFolderCommands
{
public:
    MyFolderCommands(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Yes: delete for good; No: to the recycle bin; Cancel: nothing.
    static QString deleteQuestion();
    static QString deleteForGoodQuestion();
    static QString emptyQuestion();
    static QString cancelSharesQuestion();
    static QString deletingStatus();
    static QString finishedStatus();
    // The names a log line carries: SelectedNames cut to its first 850 characters.
    static QString logNames(const QString& selectedNames);

    // Id lists are the text handed between windows ("12,15"); anything but integers fails with a message.

    // The listed documents a delete may take: not locked and placed in no public folder, in increasing id order,
    // as an id list ("" when none is left).
    bool deletableIds(const QString& ids, QString* deletable, QString* error = nullptr);

    // Removes documents for good: their versions and attachments, the chunks, shares and messages of all of
    // them, and the documents' access log. onlyFree leaves out a document that was locked or placed in a public
    // folder since the list was taken. Done carries "删除成功。".
    Outcome deleteForGood(const QString& ids, const QString& selectedNames, bool onlyFree);
    // Done carries "已成功移至回收站。".
    Outcome moveToRecycleBin(const QString& ids, const QString& selectedNames);
    // Removes for good every document in the recycle bin that the user created, wherever it lies, with its
    // chain; documents of other creators stay. Done carries "清空成功。".
    Outcome emptyRecycleBin();
    // Done carries "已成功还原。" with the question icon, whether or not a document was in the bin.
    Outcome restore(const QString& ids, const QString& selectedNames);
    // Removes every share of the documents; done without a message.
    Outcome cancelShares(const QString& ids);

private:
    bool freeIds(const IdList& ids, IdList* deletable, QString* error);
    // Runs the statements and the log line in one transaction.
    bool runAll(const QStringList& statements, const QVariantList& params, const QString& logText, QString* error);
    QString logLine(const QString& phrase) const;

    Db& m_db;
    CurrentUser m_user;
};
