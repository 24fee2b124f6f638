#pragma once

#include "data/DbUrl.h"

#include <QObject>
#include <QThread>
#include <QTimer>
#include <atomic>

class IndexWorker;

// The server's search indexer: every interval a pass of SearchIndexer runs on a thread of its own with its own
// connection, so that reading a large file never holds up a request. A pass still running when the next is due
// is not doubled; progress and unreadable files go to standard error. Stopping waits for the document in hand.
class BackgroundIndexer : public QObject
{
    Q_OBJECT

public:
    BackgroundIndexer(const DbUrl& database, int intervalSeconds, QObject* parent = nullptr);
    ~BackgroundIndexer() override;

    // Starts the timer; the first pass runs after one interval. Nothing runs when the interval is 0.
    void start();

Q_SIGNALS:
    void passRequested();

private:
    QThread m_thread;
    QTimer m_timer;
    IndexWorker* m_worker = nullptr;
    std::atomic_bool m_busy{false};
    std::atomic_bool m_stop{false};
    int m_intervalSeconds;
};
