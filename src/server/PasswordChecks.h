#pragma once

#include "app/SignIn.h"

#include <QObject>
#include <QThreadPool>
#include <functional>
#include <memory>

class PendingReply;

// Password checks of the portal's sign-in, off the server's event loop: at most `threads` run at once on worker
// threads of lower priority than the loop, at most `queueLimit` wait, and each result comes back on the thread
// that owns this object. A check whose connection has gone meanwhile is skipped.
class PasswordChecks : public QObject
{
    Q_OBJECT

public:
    struct Result
    {
        bool matches = false;
        bool skipped = false; // the connection went before the check ran
        QString newHash;      // a right password over an older row's plain one, hashed for storing
    };
    using Done = std::function<void(const Result&)>;

    PasswordChecks(int threads, int queueLimit, QObject* parent = nullptr);
    ~PasswordChecks() override;

    // Queues a check of the password against the row (a dummy hash when there is none); false at once when the
    // queue is full. A hash for storing is made only when rehash is set and the password is right.
    bool submit(const SignIn::AccountRow& row, const QString& password, bool rehash,
                const std::shared_ptr<PendingReply>& reply, Done done);
    int waiting() const { return m_waiting; }
    // The worker threads a default server uses: one core is left to the event loop.
    static int defaultThreads();
    // Checks for sign-ins: a thread per core, each with room for 8 waiting sign-ins; beyond that one is answered
    // "busy" at once rather than after a wait longer than the request deadline.
    static std::unique_ptr<PasswordChecks> forSignIns();

private:
    QThreadPool m_pool;
    int m_queueLimit;
    int m_waiting = 0; // submitted, result not yet back
};
