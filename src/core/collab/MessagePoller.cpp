/*
 * Forwards requests from the caller's thread to a PollWorker living on a dedicated thread and
 * relays the worker's results back as signals. The poll() request sets m_busy, and only the polled
 * or pollFailed relays clear it, so at most one poll is in flight. Mark and release requests carry
 * the current target and are not gated by m_busy.
 */
#include "collab/MessagePoller.h"

#include "collab/PollWorker.h"

#include <QThread>

namespace {
constexpr int kMinutesPerDay = 24 * 60;
constexpr unsigned long kStopWaitMs = 3000;
} // namespace

MessagePoller::MessagePoller(QObject* parent) : QObject(parent)
{
    // These types cross the thread boundary in queued signals, so Qt must know them as metatypes.
    qRegisterMetaType<DbUrl>();
    qRegisterMetaType<MessageRow>();
    qRegisterMetaType<QList<MessageRow>>();
    qRegisterMetaType<QList<qint64>>();
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("MessagePoller"));
    // Created without a parent, because an object with a parent cannot be moved to another thread.
    m_worker = new PollWorker;
    m_worker->moveToThread(m_thread);
    connect(this, &MessagePoller::pollRequested, m_worker, &PollWorker::poll);
    connect(this, &MessagePoller::markRequested, m_worker, &PollWorker::markShown);
    connect(this, &MessagePoller::releaseRequested, m_worker, &PollWorker::release);
    connect(this, &MessagePoller::closeRequested, m_worker, &PollWorker::closeConnection);
    // Runs on this object's thread, so m_busy is touched only there.
    connect(m_worker, &PollWorker::polled, this,
            [this](const QList<MessageRow>& due, int waiting, const QList<qint64>& gone) {
                m_busy = false;
                Q_EMIT polled(due, waiting, gone);
            });
    connect(m_worker, &PollWorker::pollFailed, this, [this](const QString& error) {
        m_busy = false;
        Q_EMIT pollFailed(error);
    });
    connect(m_worker, &PollWorker::markFailed, this, &MessagePoller::markFailed);
    m_thread->start();
}

MessagePoller::~MessagePoller()
{
    // The worker closes its connection on its own thread before the thread ends. A thread stuck in a statement
    // that never returns is left to the end of the process, with its worker.
    Q_EMIT closeRequested();
    m_thread->quit();
    if (m_thread->wait(kStopWaitMs)) {
        delete m_worker;
        delete m_thread;
    }
}

void MessagePoller::setTarget(const DbUrl& url, const QString& usercode)
{
    m_url = url;
    m_usercode = usercode;
}

int MessagePoller::periodSeconds(int splitTime)
{
    // The minutes are clamped to 1..1440 before conversion: 0 gives 60, 90 gives 5400, 2000 gives
    // 86400.
    return qBound(1, splitTime, kMinutesPerDay) * 60;
}

bool MessagePoller::poll(const QList<qint64>& held)
{
    if (m_busy || m_usercode.isEmpty())
        return false;
    m_busy = true;
    // The claim time is taken at request time, so a change through setClaimSeconds applies from
    // the next poll.
    Q_EMIT pollRequested(m_url, m_usercode, held, m_claimSeconds);
    return true;
}

void MessagePoller::markShown(const QList<MessageRow>& rows)
{
    if (!rows.isEmpty())
        Q_EMIT markRequested(m_url, m_usercode, rows);
}

void MessagePoller::release(const QList<MessageRow>& rows)
{
    QList<qint64> ids;
    for (const MessageRow& row : rows)
        ids << row.id;
    if (!ids.isEmpty())
        Q_EMIT releaseRequested(m_url, m_usercode, ids);
}
