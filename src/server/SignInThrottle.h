#pragma once

#include <QHash>
#include <QHostAddress>
#include <QString>

// Paces the portal's sign-in attempts after failures; it delays, and never locks an account. Three counts are
// kept: one peer on one account, one peer on any account, and one account from every peer. The first two space
// that peer's attempts by a delay that doubles with each failure beyond the free ones, up to a bound; the third
// spaces attempts on the account, but only for peers that failed on it themselves, so that guessing from many
// addresses slows the guessers and not the account's owner at another desk. An attempt that would have to wait
// longer than the longest wait is refused at once without a check. Attempts still being checked count as failures
// until their result is known, so parallel connections gain nothing. Counts are forgotten after a quiet period.
// Times are milliseconds on any steady clock.
class SignInThrottle
{
public:
    struct Limits
    {
        int freePerAccountPeer = 3;
        int freePerPeer = 10;
        int freePerAccount = 10;
        qint64 firstDelayMs = 500;
        qint64 maxDelayMs = 8000;
        qint64 maxAccountDelayMs = 2000;
        qint64 maxWaitMs = 8000;
        qint64 forgetMs = 15 * 60 * 1000;
        int maxRecords = 100000;
    };

    struct Ticket
    {
        bool refused = false; // too many attempts waiting: answer at once, check nothing
        qint64 waitMs = 0;    // how long the attempt waits before its check
        QString accountPeer;
        QString peer;
        QString account;
    };

    SignInThrottle() = default;
    explicit SignInThrottle(const Limits& limits) : m_limits(limits) {}
    // The default limits, with waits cut so that a waiting attempt leaves 2 s of a request deadline of
    // requestTimeoutSeconds for its check and answer.
    static SignInThrottle forRequestTimeout(int requestTimeoutSeconds);
    // How long an attempt refused as one too many, or as one the checks have no room for, waits for its answer:
    // about a second, spread so that a crowd of guessers refused together does not come back together.
    static int refusalHoldMs();

    // Where an attempt on the account (as typed) from the peer stands now. A ticket not refused must be finished.
    Ticket admit(const QString& account, const QString& peer, qint64 now);
    // The attempt's result: a failure lengthens the delays, a success clears that peer's count on the account.
    void finish(const Ticket& ticket, bool success, qint64 now);
    // An admitted attempt that was never checked (the peer went, the server was busy): it counts for nothing.
    void cancel(const Ticket& ticket);
    // The address attempts are paced by: IPv4 as it is, IPv6 by its /64 network, which one host can fill with
    // addresses of its own.
    static QString peerKey(const QHostAddress& peer);
    // The delay that spaces attempts after this many failures (those in progress included).
    static qint64 delayAfter(int failures, int free, qint64 firstMs, qint64 maxMs);
    const Limits& limits() const { return m_limits; }
    int records() const { return static_cast<int>(m_records.size()); }

private:
    struct Record
    {
        int failures = 0;
        int inProgress = 0;
        qint64 next = 0; // the earliest start of the next attempt
        qint64 last = 0; // the latest event
    };
    void prune(qint64 now);

    Limits m_limits;
    QHash<QString, Record> m_records;
    qint64 m_lastPrune = 0;
};
