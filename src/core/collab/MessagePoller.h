#pragma once

#include "collab/MessagePoll.h"
#include "collab/MessageRow.h"
#include "data/DbUrl.h"

#include <QList>
#include <QObject>
#include <QString>

class PollWorker;
class QThread;

// Runs the mailbox poll and the flag writes of shown messages on a thread of its own with its own connection, so
// that a database that stops answering never blocks the windows: a poll still running when the next is due is
// skipped, and a failed poll drops its connection and is tried again (with a new one) at the next poll.
// Polls and writes run in the order they were asked for.
class MessagePoller : public QObject
{
    Q_OBJECT

public:
    explicit MessagePoller(QObject* parent = nullptr);
    ~MessagePoller() override;

    // The database and the user whose mailbox is polled.
    void setTarget(const DbUrl& url, const QString& usercode);
    QString usercode() const { return m_usercode; }

    // How long a claim on a message handed to this desk lasts without renewal (MessagePoll::fetch); it must
    // outlast the polling period, as every poll renews the claims on the messages still held.
    void setClaimSeconds(int seconds) { m_claimSeconds = seconds; }
    int claimSeconds() const { return m_claimSeconds; }

    // Starts a poll; false (and nothing happens) while the previous one is still running or no user is set.
    // held: the messages handed on earlier that still wait here for their popups (their claims are renewed).
    bool poll(const QList<qint64>& held = {});
    bool isBusy() const { return m_busy; }
    // Records the messages as shown (kind 0 also viewed).
    void markShown(const QList<MessageRow>& rows);
    // Gives the messages back to every desk of the account: their popups never came on the screen here.
    void release(const QList<MessageRow>& rows);

    // The polling period in seconds for the SplitTime minutes of the server settings: 0 or less (unset) polls
    // every minute; more than a day polls once a day.
    static int periodSeconds(int splitTime);

Q_SIGNALS:
    // due: the messages whose time has come, oldest first; waiting: how many wait in all; gone: the held messages
    // that wait no more (MessagePoll::fetch).
    void polled(const QList<MessageRow>& due, int waiting, const QList<qint64>& gone);
    void pollFailed(const QString& error);
    void markFailed(const QString& error);

    // To the worker.
    void pollRequested(const DbUrl& url, const QString& usercode, const QList<qint64>& held, int claimSeconds);
    void markRequested(const DbUrl& url, const QString& usercode, const QList<MessageRow>& rows);
    void releaseRequested(const DbUrl& url, const QString& usercode, const QList<qint64>& ids);
    void closeRequested();

private:
    QThread* m_thread = nullptr;
    PollWorker* m_worker = nullptr;
    DbUrl m_url;
    QString m_usercode;
    bool m_busy = false;
    int m_claimSeconds = MessagePoll::kClaimSeconds;
};
