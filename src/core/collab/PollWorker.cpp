/*
 * Runs the message poll's database work on the worker's thread. Each slot gets its connection from
 * connection(), which reuses the open one for the same URL and otherwise opens a fresh one, then
 * calls one MessagePoll step. A successful poll is reported through polled. Any failure drops the
 * connection, so the next call reopens it, and reports pollFailed or markFailed with the error
 * text.
 */
#include "collab/PollWorker.h"

#include "collab/MessagePoll.h"
#include "data/Db.h"

#include <QDateTime>

PollWorker::PollWorker() = default;
PollWorker::~PollWorker() = default;

Db* PollWorker::connection(const DbUrl& url, QString* error)
{
    // URLs are compared by their text, so a different URL replaces the connection.
    if (m_db && m_db->isOpen() && m_db->url().toString() == url.toString())
        return m_db.get();
    m_db = std::make_unique<Db>();
    if (!m_db->open(url, error)) {
        m_db.reset();
        return nullptr;
    }
    return m_db.get();
}

void PollWorker::closeConnection()
{
    m_db.reset();
}

void PollWorker::poll(const DbUrl& url, const QString& usercode, const QList<qint64>& held, int claimSeconds)
{
    QString error;
    QList<MessageRow> due;
    int waiting = 0;
    QList<qint64> gone;
    Db* db = connection(url, &error);
    if (db && MessagePoll::fetch(*db, usercode, QDateTime::currentDateTime(), &due, &waiting, &error, held,
                                 claimSeconds, &gone)) {
        Q_EMIT polled(due, waiting, gone);
        return;
    }
    // After a failure the connection may be broken for good: the next poll opens a new one.
    m_db.reset();
    Q_EMIT pollFailed(error);
}

void PollWorker::markShown(const DbUrl& url, const QString& usercode, const QList<MessageRow>& rows)
{
    QString error;
    Db* db = connection(url, &error);
    // Success emits nothing; only failures are reported.
    if (db && MessagePoll::markShown(*db, usercode, rows, QDateTime::currentDateTime(), &error))
        return;
    m_db.reset();
    Q_EMIT markFailed(error);
}

void PollWorker::release(const DbUrl& url, const QString& usercode, const QList<qint64>& ids)
{
    QString error;
    Db* db = connection(url, &error);
    if (db && MessagePoll::release(*db, usercode, ids, &error))
        return;
    m_db.reset();
    Q_EMIT markFailed(error);
}
