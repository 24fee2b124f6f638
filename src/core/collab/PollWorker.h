#pragma once

#include "collab/MessageRow.h"
#include "data/DbUrl.h"

#include <QList>
#include <QObject>
#include <memory>

class Db;

// MessagePoller's half on the poll thread: owns the connection there (a connection is used only by the thread
// that made it) and reports back through queued signals.
class PollWorker : public QObject
{
    Q_OBJECT

public:
    PollWorker();
    ~PollWorker() override;

public Q_SLOTS:
    void poll(const DbUrl& url, const QString& usercode, const QList<qint64>& held, int claimSeconds);
    void markShown(const DbUrl& url, const QString& usercode, const QList<MessageRow>& rows);
    void release(const DbUrl& url, const QString& usercode, const QList<qint64>& ids);
    void closeConnection();

Q_SIGNALS:
    void polled(const QList<MessageRow>& due, int waiting, const QList<qint64>& gone);
    void pollFailed(const QString& error);
    void markFailed(const QString& error);

private:
    // The connection for url, opened when missing; nullptr with error set when it cannot be opened.
    Db* connection(const DbUrl& url, QString* error);

    std::unique_ptr<Db> m_db;
};
