#pragma once

#include "collab/ComposeState.h"
#include "data/CurrentUser.h"
#include "data/Outcome.h"

#include <QDateTime>
#include <QList>
#include <QString>

class Db;
class IdList;

// What the share, reminder and placement windows write when confirmed. Each confirmation runs in one transaction
// with all its rows and log lines: it is stored whole or not at all. Document ids come as the id list text the
// caller handed over ("12,15"); ids that name no document are skipped.
class CollabCommands
{
public:
    // A row of the share grid.
    struct ShareTarget
    {
        qint64 userId = 0;
        bool writable = false; // the "写入" box; every share grants reading
    };
    // A row of the reminder grid: the summary with its "{文件名}" placeholder, and the due time as shown.
    struct ReminderLine
    {
        QString summary;
        QString dueText;
    };

    CollabCommands(Db& db, const CurrentUser& user) : m_db(db), m_user(user) {}

    // Shares every document with every listed user (users that no longer exist are skipped), replacing an
    // earlier share of the same document with the same user; one access-log line per share; with notify, one
    // share notification (kind 1) per user carrying the compose values. Done carries "共享成功。" (plain box).
    Outcome share(const QString& ids, const QList<ShareTarget>& targets, bool notify, const ComposeState& compose);
    // One timed reminder (kind 3) addressed to the signed-in user per document and line, the line's summary
    // naming the document and, for the user's own documents, its folder ("查看目录："); one access-log line each.
    // Done carries "提醒设置成功。" (plain box).
    Outcome remind(const QString& ids, const QList<ReminderLine>& lines);
    // Places every document in every listed public folder, once per folder (an earlier placement gives way to a
    // fresh one), with an access-log line per placement; folders that no longer exist are skipped. Done carries
    // "执行成功。" (plain box).
    Outcome place(const QString& ids, const QList<qint64>& folderIds);

    // The access-log texts.
    static QString shareLogText(const QString& recipient, bool writable);
    static QString reminderLogText(const QString& dueText);
    static QString placementLogText(const QString& folderPath);

private:
    // Runs work inside a transaction; rolls back when it fails.
    template <typename Work> bool inTransaction(Work work, QString* error);
    // Runs work(QString* error) inside a transaction: done when it commits, the failure otherwise.
    template <typename Work> Outcome committed(const Outcome& done, Work work);
    // The ids of the list that name documents, in the list's order.
    bool existingDocuments(const IdList& ids, QList<qint64>* found, QString* error);

    Db& m_db;
    CurrentUser m_user;
};
