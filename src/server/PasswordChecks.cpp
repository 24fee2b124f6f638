#include "PasswordChecks.h"

#include "ServerReply.h"
#include "app/PasswordHash.h"

#include <QThread>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {
// How much nicer than the event loop the checking threads run, so the pages that need no check answer first.
constexpr int CheckNiceness = 5;
constexpr int MostThreads = 4;
} // namespace

PasswordChecks::PasswordChecks(int threads, int queueLimit, QObject* parent)
    : QObject(parent), m_queueLimit(qMax(1, queueLimit))
{
    m_pool.setMaxThreadCount(qMax(1, threads));
    // Every check holds the hash's working memory (64 MiB): idle threads end soon.
    m_pool.setExpiryTimeout(30000);
}

PasswordChecks::~PasswordChecks()
{
    m_pool.clear();
    m_pool.waitForDone();
}

int PasswordChecks::defaultThreads()
{
    return qBound(1, QThread::idealThreadCount() - 1, MostThreads);
}

bool PasswordChecks::submit(const SignIn::AccountRow& row, const QString& password, bool rehash,
                            const std::shared_ptr<PendingReply>& reply, Done done)
{
    if (m_waiting >= m_queueLimit)
        return false;
    ++m_waiting;
    // The destructor waits for the pool, and events posted to a destroyed object are dropped: `owner` is safe.
    PasswordChecks* owner = this;
    m_pool.start([owner, row, password, rehash, reply, done = std::move(done)] {
        // Per-thread niceness: Linux applies setpriority to the calling thread when given its id. As a batch
        // thread it never preempts the event loop when that wakes up for a page.
        const sched_param batch{};
        pthread_setschedparam(pthread_self(), SCHED_BATCH, &batch);
        setpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)), CheckNiceness);
        Result result;
        if (reply && reply->abandoned()) {
            result.skipped = true;
        } else {
            result.matches = SignIn::passwordMatches(row, password);
            if (result.matches && rehash && !PasswordHash::isHash(row.stored))
                result.newHash = PasswordHash::hash(password);
        }
        QMetaObject::invokeMethod(
            owner,
            [owner, result, done] {
                --owner->m_waiting;
                done(result);
            },
            Qt::QueuedConnection);
    });
    return true;
}

std::unique_ptr<PasswordChecks> PasswordChecks::forSignIns()
{
    constexpr int queuedPerThread = 8;
    return std::make_unique<PasswordChecks>(defaultThreads(), defaultThreads() * queuedPerThread);
}
