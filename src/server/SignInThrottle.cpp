/*
 * Implements the pacing with one hash of records keyed by text. Account keys start "a\n" and peer
 * keys "p\n", and pair keys join both, so keys of different kinds never meet. admit reads the
 * three records of an attempt, picks its start and books each record's next earliest start. finish
 * or cancel then releases the attempt. admit calls prune once a minute, or sooner when the hash
 * has grown past its bound.
 */
#include "SignInThrottle.h"

#include <QRandomGenerator>

#include <algorithm>
#include <vector>

namespace {
// How often forgotten records are swept out.
constexpr qint64 PruneEveryMs = 60000;
} // namespace

// Example: free 3, first 500 ms, max 8000 ms: 2 failures give 0, 3 give 500, 5 give 2000, 9 reach
// the bound. Doublings stop at 30 so the shift cannot overflow.
qint64 SignInThrottle::delayAfter(int failures, int free, qint64 firstMs, qint64 maxMs)
{
    if (failures < free)
        return 0;
    const int doublings = std::min(failures - free, 30);
    return std::min(firstMs << doublings, maxMs);
}

SignInThrottle::Ticket SignInThrottle::admit(const QString& account, const QString& peer, qint64 now)
{
    if (now - m_lastPrune >= PruneEveryMs || m_records.size() > m_limits.maxRecords)
        prune(now);
    Ticket t;
    // Names are trimmed, lowercased and cut to 64 characters, so case or blanks give no fresh
    // count and long names cannot grow keys.
    t.account = QStringLiteral("a\n") + account.trimmed().toLower().left(64);
    t.peer = QStringLiteral("p\n") + peer;
    t.accountPeer = t.account + QLatin1Char('\n') + peer;
    // Every record exists before any is referred to: inserting may move the others.
    for (const QString& key : {t.accountPeer, t.peer, t.account})
        if (!m_records.contains(key))
            m_records.insert(key, Record());
    Record& pair = m_records[t.accountPeer];
    Record& fromPeer = m_records[t.peer];
    Record& onAccount = m_records[t.account];

    // The start waits for the pair and the peer. The account's pacing applies only when this peer
    // has failed on this account, so others' guessing does not delay the owner.
    qint64 start = std::max({now, pair.next, fromPeer.next});
    if (pair.failures > 0)
        start = std::max(start, onAccount.next);
    // Refused before any count changes, so a refused ticket needs neither finish nor cancel.
    if (start - now > m_limits.maxWaitMs) {
        t.refused = true;
        return t;
    }
    // Counting the attempt before computing delays makes parallel attempts pay as if earlier ones
    // failed. With 3 pair failures and free 3, this attempt's count is 4, so the pair's next start
    // is start plus 1000 ms.
    for (Record* r : {&pair, &fromPeer, &onAccount}) {
        ++r->inProgress;
        r->last = now;
    }
    pair.next = start + delayAfter(pair.failures + pair.inProgress, m_limits.freePerAccountPeer, m_limits.firstDelayMs,
                                   m_limits.maxDelayMs);
    fromPeer.next = start + delayAfter(fromPeer.failures + fromPeer.inProgress, m_limits.freePerPeer,
                                       m_limits.firstDelayMs, m_limits.maxDelayMs);
    // The account's next start is never moved earlier, since attempts from many peers book it in
    // turn.
    onAccount.next =
        std::max(onAccount.next, start + delayAfter(onAccount.failures + onAccount.inProgress, m_limits.freePerAccount,
                                                    m_limits.firstDelayMs, m_limits.maxAccountDelayMs));
    t.waitMs = start - now;
    return t;
}

void SignInThrottle::finish(const Ticket& ticket, bool success, qint64 now)
{
    if (ticket.refused)
        return;
    for (const QString& key : {ticket.accountPeer, ticket.peer, ticket.account}) {
        const auto it = m_records.find(key);
        if (it == m_records.end())
            continue;
        Record& r = it.value();
        // inProgress never drops below zero.
        r.inProgress = std::max(0, r.inProgress - 1);
        r.last = now;
        if (!success)
            ++r.failures;
    }
    if (success) {
        // The owner is back: that peer's failures on the account are forgiven.
        const auto it = m_records.find(ticket.accountPeer);
        if (it != m_records.end()) {
            it->failures = 0;
            // Only the pair's pending delay is cut back to now; the peer and account records keep
            // their failures.
            it->next = std::min(it->next, now);
        }
    }
}

// Only the in-progress counts are released: no failure is added and last is left as it was.
void SignInThrottle::cancel(const Ticket& ticket)
{
    if (ticket.refused)
        return;
    for (const QString& key : {ticket.accountPeer, ticket.peer, ticket.account}) {
        const auto it = m_records.find(key);
        if (it != m_records.end())
            it->inProgress = std::max(0, it->inProgress - 1);
    }
}

void SignInThrottle::prune(qint64 now)
{
    m_lastPrune = now;
    for (auto it = m_records.begin(); it != m_records.end();) {
        const Record& r = it.value();
        // A record goes only when nothing is in progress, it has been quiet for forgetMs and no
        // booked delay is still ahead.
        if (r.inProgress == 0 && now - r.last >= m_limits.forgetMs && r.next <= now)
            it = m_records.erase(it);
        else
            ++it;
    }
    if (m_records.size() <= m_limits.maxRecords)
        return;
    // Still too many (addresses or account names made up by the thousand): the older half of the idle ones go.
    std::vector<qint64> lasts;
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (it->inProgress == 0)
            lasts.push_back(it->last);
    }
    if (lasts.empty())
        return;
    // Example: idle last times 10, 20, 30, 40 give the cut 30, so three of the four go. Records
    // with attempts in progress are always kept.
    auto middle = lasts.begin() + static_cast<std::ptrdiff_t>(lasts.size() / 2);
    std::nth_element(lasts.begin(), middle, lasts.end());
    const qint64 cut = *middle;
    for (auto it = m_records.begin(); it != m_records.end();) {
        if (it->inProgress == 0 && it->last <= cut)
            it = m_records.erase(it);
        else
            ++it;
    }
}

QString SignInThrottle::peerKey(const QHostAddress& peer)
{
    bool v4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&v4);
    // Qt gives an IPv4-mapped IPv6 address as IPv4 too, so both forms of one IPv4 peer share a
    // key.
    if (v4)
        return QHostAddress(ipv4).toString();
    // An address that is neither IPv4 nor IPv6 keeps its own text.
    if (peer.protocol() != QAbstractSocket::IPv6Protocol)
        return peer.toString();
    Q_IPV6ADDR bytes = peer.toIPv6Address();
    // Zeroing the last 8 bytes leaves only the /64 network prefix.
    for (int i = 8; i < 16; ++i)
        bytes[i] = 0;
    return QHostAddress(bytes).toString() + QStringLiteral("/64");
}

SignInThrottle SignInThrottle::forRequestTimeout(int requestTimeoutSeconds)
{
    constexpr qint64 checkRoomMs = 2000;
    Limits limits;
    // Example: a 10 s deadline leaves 8000 ms, the default bound; 5 s gives 3000. 1 s gives -1000,
    // raised to 0, so any attempt that would wait is refused.
    limits.maxWaitMs = qBound(qint64(0), qint64(requestTimeoutSeconds) * 1000 - checkRoomMs, limits.maxWaitMs);
    return SignInThrottle(limits);
}

int SignInThrottle::refusalHoldMs()
{
    // bounded(1000) gives 0 to 999, so the hold is 500 to 1499 ms.
    return 500 + static_cast<int>(QRandomGenerator::global()->bounded(1000));
}
