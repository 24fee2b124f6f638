/*
 * Each interval a timer tick on the owner's thread asks for a pass, which is queued to an
 * IndexWorker living on m_thread. The shared m_busy flag admits one pass at a time: the tick sets
 * it and the worker clears it when the pass ends. The worker opens its own Db on first use,
 * upgrades the schema, runs SearchIndexer and logs the result. The destructor sets m_stop, ends
 * the thread and then deletes the worker.
 */
#include "BackgroundIndexer.h"

#include "data/Db.h"
#include "indexer/SearchIndexer.h"
#include "maintenance/Schema.h"

#include <QDateTime>
#include <cstdio>
#include <memory>

namespace {

void logLine(const QString& text)
{
    // Each message becomes one line prefixed with the local time in ISO form, flushed at once so
    // lines written from the indexer's thread appear without delay.
    const QByteArray line = QDateTime::currentDateTime().toString(Qt::ISODate).toUtf8() + ' ' + text.toUtf8() + '\n';
    std::fputs(line.constData(), stderr);
    std::fflush(stderr);
}

} // namespace

// Lives on the indexer's thread: the connection is made, used and closed there.
class IndexWorker : public QObject
{
public:
    IndexWorker(const DbUrl& url, std::atomic_bool* busy, std::atomic_bool* stop)
        : m_url(url), m_busy(busy), m_stop(stop)
    {
    }

    void runPass()
    {
        QString error;
        // The connection is opened on the first pass and again after a failed pass reset it; if
        // opening fails, busy is cleared so the next tick can try again.
        if (!m_db) {
            auto db = std::make_unique<Db>();
            if (!db->open(m_url, &error) || !Schema::hasTables(*db, &error)) {
                logLine(QStringLiteral("index: cannot open the database: ") +
                        (error.isEmpty() ? QStringLiteral("no Pelmora tables") : error));
                m_busy->store(false);
                return;
            }
            m_db = std::move(db);
            // The indexer is built on *m_db, so it is created after the Db and reset before it.
            m_indexer = std::make_unique<SearchIndexer>(*m_db);
            // The stop flag is shared with the destructor and lets a running pass end early.
            m_indexer->setStopFlag(m_stop);
            m_indexer->setLog(logLine);
        }
        // Each pass brings an older database up to date first. An upgrade that cannot be made now (the table busy,
        // a role without the right) stops no indexing: documents go on without checksums until it can.
        Schema::upgrade(*m_db, nullptr);
        SearchIndexer::Stats stats;
        if (!m_indexer->runPass(&stats, &error)) {
            logLine(QStringLiteral("index: pass failed: ") + error);
            // A broken connection is made afresh next time.
            m_indexer.reset();
            m_db.reset();
        } else if (stats.documents + stats.renamed + stats.removed > 0) {
            logLine(QStringLiteral("index: pass done: %1 documents (%2 unreadable), %3 renamed, %4 removed, %5 bytes")
                        .arg(stats.documents)
                        .arg(stats.unreadable)
                        .arg(stats.renamed)
                        .arg(stats.removed)
                        .arg(stats.bytes));
        }
        // Clearing busy lets the next tick's compare-exchange schedule a pass; every path out of
        // runPass clears it.
        m_busy->store(false);
    }

    void closeDb()
    {
        m_indexer.reset();
        m_db.reset();
    }

private:
    DbUrl m_url;
    std::atomic_bool* m_busy;
    std::atomic_bool* m_stop;
    std::unique_ptr<Db> m_db;
    std::unique_ptr<SearchIndexer> m_indexer;
};

BackgroundIndexer::BackgroundIndexer(const DbUrl& database, int intervalSeconds, QObject* parent)
    : QObject(parent), m_intervalSeconds(intervalSeconds)
{
    m_worker = new IndexWorker(database, &m_busy, &m_stop);
    m_worker->moveToThread(&m_thread);
    // QThread::finished is emitted on the ending thread, where the worker lives, so the connection
    // is closed on the thread that opened it.
    connect(&m_thread, &QThread::finished, m_worker, [this] { m_worker->closeDb(); });
    // The worker lives on m_thread, so this connection is queued and runPass runs there.
    connect(this, &BackgroundIndexer::passRequested, m_worker, [this] { m_worker->runPass(); });
    connect(&m_timer, &QTimer::timeout, this, [this] {
        bool idle = false;
        // Only a tick that turns busy from false to true asks for a pass: with a 60 s interval and
        // a pass running from 60 s to 150 s, the tick at 120 s is dropped and the next pass starts
        // at 180 s.
        if (m_busy.compare_exchange_strong(idle, true))
            Q_EMIT passRequested();
    });
}

BackgroundIndexer::~BackgroundIndexer()
{
    m_timer.stop();
    // quit takes effect only once runPass returns, so the stop flag is set first to shorten that
    // wait.
    m_stop.store(true);
    m_thread.quit();
    m_thread.wait();
    // The worker is deleted only after its thread has stopped.
    delete m_worker;
}

void BackgroundIndexer::start()
{
    // With no thread started, the destructor's quit and wait return at once.
    if (m_intervalSeconds <= 0)
        return;
    m_thread.start();
    m_timer.start(m_intervalSeconds * 1000);
}
